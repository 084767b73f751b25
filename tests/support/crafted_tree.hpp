#pragma once

// A throw-away folder standing in for /proc or /sys in tests, removed with the object.

#include "temp_folder.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace pv::test {

class CraftedTree {
public:
    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes a file, creating the folders above it.
    void write(const std::string& relative, const std::string& content) const { folder_.write(relative, content); }
    // A folder where a file is expected: opening works, reading fails, even for root.
    void unreadable(const std::string& relative) const { std::filesystem::create_directories(folder_ / relative); }
    void remove(const std::string& relative) const {
        std::error_code ignored;
        std::filesystem::remove_all(folder_ / relative, ignored);
    }

private:
    TempFolder folder_{"pv-tree"};
    std::string root_ = folder_.path().string();
};

} // namespace pv::test
