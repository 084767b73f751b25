target_link_libraries(${PV_TEST_TARGET} PRIVATE pv_alerts pv_audits)

# The Qt application that answers on the accessibility bus in the app-response probe's tests.
if(NOT TARGET pv_atspi_test_app)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_executable(pv_atspi_test_app ${CMAKE_CURRENT_SOURCE_DIR}/support/qt/atspi_test_app.cpp)
    target_link_libraries(pv_atspi_test_app PRIVATE Qt6::Widgets)
endif()
add_dependencies(${PV_TEST_TARGET} pv_atspi_test_app)
target_compile_definitions(${PV_TEST_TARGET} PRIVATE PV_ATSPI_TEST_APP="$<TARGET_FILE:pv_atspi_test_app>")
