# The artwork test reads the bundle the build paints beside the executable.
add_dependencies(${PV_TEST_TARGET} pv_artwork)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_PROGRAM_DIR="${PV_PROGRAM_DIR}")
