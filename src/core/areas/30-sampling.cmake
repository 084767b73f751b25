pv_core_area(sampling DEPS common records LIBS pv_native)
