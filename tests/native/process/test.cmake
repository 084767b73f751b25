# The probe layer's own owning descriptor type is private to src/native; its test reaches it there.
target_include_directories(${PV_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/src/native)
