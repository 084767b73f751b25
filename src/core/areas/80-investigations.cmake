pv_core_area(investigations DEPS common records)
