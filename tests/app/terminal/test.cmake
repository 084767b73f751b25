target_link_libraries(${PV_TEST_TARGET} PRIVATE Qt6::Test)
