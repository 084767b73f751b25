pv_core_area(alerts DEPS common records process sampling)
