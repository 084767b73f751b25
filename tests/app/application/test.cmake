add_dependencies(${PV_TEST_TARGET} pv_artwork)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_PROGRAM_DIR="${PV_PROGRAM_DIR}")
