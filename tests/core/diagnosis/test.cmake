# One recorder test samples this machine through the live sampler, which the diagnosis area itself does
# not depend on.
target_link_libraries(${PV_TEST_TARGET} PRIVATE pv_sampling)
