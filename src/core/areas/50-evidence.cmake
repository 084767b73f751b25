pv_core_area(evidence DEPS common records process sampling)
