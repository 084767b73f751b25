# The end-to-end test runs the built executable as an agent's hook.
add_dependencies(${PV_TEST_TARGET} pulsevorix)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_PULSEVORIX_EXECUTABLE="$<TARGET_FILE:pulsevorix>")
target_link_libraries(${PV_TEST_TARGET} PRIVATE pv_native PkgConfig::SYSTEMD)
# Outside a sanitizer build the executable hands ICU its data itself, and says when it cannot.
if(NOT PV_SANITIZE)
    target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_EXECUTABLE_HANDS_OVER_ICU_DATA)
endif()
