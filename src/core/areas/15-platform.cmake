pv_core_area(platform DEPS common LIBS X11)
