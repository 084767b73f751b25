pv_core_area(stores DEPS common records knowledge)
