add_dependencies(${PV_TEST_TARGET} pv_artwork)
target_link_libraries(${PV_TEST_TARGET} PRIVATE Qt6::Test)
