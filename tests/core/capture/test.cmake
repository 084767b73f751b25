# The end-to-end tests run the built executable.
add_dependencies(${PV_TEST_TARGET} pulsevorix)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_PULSEVORIX_EXECUTABLE="$<TARGET_FILE:pulsevorix>")
