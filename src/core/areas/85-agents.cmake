pv_core_area(agents DEPS common process LIBS PkgConfig::SYSTEMD)
