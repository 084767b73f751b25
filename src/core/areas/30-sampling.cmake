pv_core_area(sampling DEPS common records process LIBS pv_native)
