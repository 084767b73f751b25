#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pv::test {

// A temporary folder reached without any symbolic link on its path (the reader refuses those), removed
// with everything in it at the end of the test.
struct TempTree {
    std::filesystem::path root;

    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pv-knowledge-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = std::filesystem::canonical(pattern);
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    std::filesystem::path write(const std::filesystem::path& relative, const std::string& bytes) const {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

} // namespace pv::test
