#pragma once

#include "temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pv::test {

// A throw-away data home for one test; the product folder inside it does not exist until a store writes.
struct StoreFolder {
    TempFolder temp{"pv-stores"};
    std::filesystem::path root = temp.path();

    std::filesystem::path folder() const { return root / "PulseVorix"; }
    std::filesystem::path file(const std::string& name) const { return folder() / name; }

    static void put(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace pv::test
