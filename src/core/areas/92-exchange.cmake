pv_core_area(exchange DEPS common records process sampling)
