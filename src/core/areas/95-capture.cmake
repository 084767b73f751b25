pv_core_area(capture DEPS common)
