# The table of deep documents reads through every reader of JSON from outside: the hook and the profile
# importer and the alert policy live in areas of their own.
target_link_libraries(${PV_TEST_TARGET} PRIVATE pv_agents pv_exchange pv_alerts)
