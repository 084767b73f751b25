# The agent roads run the built executable as each agent's hook.
add_dependencies(${PV_TEST_TARGET} pulsevorix)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_PULSEVORIX_EXECUTABLE="$<TARGET_FILE:pulsevorix>")
target_link_libraries(${PV_TEST_TARGET} PRIVATE Qt6::Test)
target_link_libraries(${PV_TEST_TARGET} PRIVATE PkgConfig::SYSTEMD)
