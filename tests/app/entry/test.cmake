# Process tests of the built executable, its application library and its installed tree.
add_dependencies(${PV_TEST_TARGET} pulsevorix pulsevorix_app pv_artwork)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_PULSEVORIX_EXECUTABLE="$<TARGET_FILE:pulsevorix>"
                                                     PV_CMAKE_COMMAND="${CMAKE_COMMAND}"
                                                     PV_PROJECT_VERSION="${PROJECT_VERSION}")

# The process that holds the single-instance name without being PulseVorix.
add_dependencies(${PV_TEST_TARGET} pv_bus_name_squatter)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_BUS_NAME_SQUATTER="$<TARGET_FILE:pv_bus_name_squatter>")
