pv_core_area(agents DEPS common process knowledge sampling LIBS PkgConfig::SYSTEMD)
