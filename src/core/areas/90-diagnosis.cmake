pv_core_area(diagnosis DEPS common records investigations)
