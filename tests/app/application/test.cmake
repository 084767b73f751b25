add_dependencies(${PV_TEST_TARGET} pv_artwork)
target_link_libraries(${PV_TEST_TARGET} PRIVATE Qt6::Test)

# The process that holds the single-instance name without being PulseVorix.
add_dependencies(${PV_TEST_TARGET} pv_bus_name_squatter)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_BUS_NAME_SQUATTER="$<TARGET_FILE:pv_bus_name_squatter>")
