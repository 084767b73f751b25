#pragma once

#include "platform/frontmost_application.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pv {

// Desktop entries by window class, remembered between lookups: finding one means reading every entry of
// every application folder, which costs milliseconds, while a window class keeps its entry until software is
// installed or removed. The cache is dropped whenever an application folder's modification time changes
// (adding, removing or renaming an entry changes it). Not thread-safe.
class DesktopEntryCache {
public:
    explicit DesktopEntryCache(std::vector<std::filesystem::path> folders = FrontmostApplication::applicationFolders());

    std::optional<FrontmostApplication::DesktopEntry> lookup(const std::string& windowClass);

private:
    std::vector<std::optional<std::filesystem::file_time_type>> folderTimes() const;

    std::vector<std::filesystem::path> folders_;
    std::vector<std::optional<std::filesystem::file_time_type>> times_;
    std::unordered_map<std::string, std::optional<FrontmostApplication::DesktopEntry>> entries_;
};

} // namespace pv
