pv_core_area(knowledge DEPS common process LIBS PkgConfig::PLIST)
