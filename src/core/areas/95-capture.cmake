pv_core_area(capture DEPS common records sampling evidence diagnosis platform)
