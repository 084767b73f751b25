#pragma once

// A minimal application entry written where a benchmark's applications folder wants one.

#include <filesystem>
#include <fstream>
#include <string>

namespace pv::bench {

inline void writeDesktopEntry(const std::filesystem::path& file, const std::string& name) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[Desktop Entry]\nName=" << name << "\nType=Application\n";
}

} // namespace pv::bench
