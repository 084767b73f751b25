#pragma once

// A throw-away folder standing in for /proc or /sys in tests, removed with the object.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace pv::test {

class CraftedTree {
public:
    CraftedTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pv-tree-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = pattern;
    }
    ~CraftedTree() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    CraftedTree(const CraftedTree&) = delete;
    CraftedTree& operator=(const CraftedTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes a file, creating the folders above it.
    void write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path p = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::trunc) << content;
    }
    // A folder where a file is expected: opening works, reading fails, even for root.
    void unreadable(const std::string& relative) const {
        std::filesystem::create_directories(std::filesystem::path(root_) / relative);
    }
    void remove(const std::string& relative) const {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(root_) / relative, ignored);
    }

private:
    std::string root_;
};

} // namespace pv::test
