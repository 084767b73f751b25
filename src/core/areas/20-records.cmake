pv_core_area(records DEPS common)
