target_link_libraries(${PV_TEST_TARGET} PRIVATE pv_alerts)
