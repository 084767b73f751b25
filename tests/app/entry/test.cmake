# Process tests of the built executable and its application library.
add_dependencies(${PV_TEST_TARGET} pulsevorix pulsevorix_app)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_PULSEVORIX_EXECUTABLE="$<TARGET_FILE:pulsevorix>")
