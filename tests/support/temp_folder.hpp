#pragma once

// A fresh private folder under the system's temporary folder, removed with everything in it when the object
// goes. When the folder cannot be made the constructor throws with the reason and the path it tried: a test
// then fails on the spot (GoogleTest reports the exception) instead of going on with a folder that is not
// there, and a fuzz harness stops.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace pv::test {

class TempFolder {
public:
    // `prefix` starts the folder's name, so a folder left behind by a killed run says which test made it.
    explicit TempFolder(std::string_view prefix = "pv-test") {
        // The temporary folder resolved first, so the path holds no symbolic link: readers that resolve
        // links, or refuse them, see the same path as the test.
        std::string pattern =
            (std::filesystem::canonical(std::filesystem::temp_directory_path()) / (std::string(prefix) + "-XXXXXX"))
                .string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            const int error = errno;
            throw std::runtime_error("cannot create the temporary folder " + pattern + ": " + std::strerror(error));
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    // Writes (or replaces) a file below the folder, creating the folders above it; throws when it cannot.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write the test file " + file.string());
        return file;
    }

private:
    std::filesystem::path path_;
};

} // namespace pv::test
