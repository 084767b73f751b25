add_dependencies(${PV_TEST_TARGET} pv_artwork)
