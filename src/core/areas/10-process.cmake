pv_core_area(process DEPS common LIBS pv_native)
