#pragma once

#include "platform/desktop_entry.hpp"
#include "platform/frontmost_application.hpp"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pv {

// Desktop entries by window class, remembered between lookups: finding one means reading every entry of
// every application folder, which costs milliseconds, while a window class keeps its entry until software is
// installed or removed. The cache is dropped whenever an application folder's modification time changes
// (adding, removing or renaming an entry changes it). Any client can name its window with a new class each
// time it is activated, so at most `capacity` classes are remembered, the first remembered leaving first.
// Not thread-safe.
class DesktopEntryCache {
public:
    static constexpr std::size_t capacity = 256;

    explicit DesktopEntryCache(std::vector<std::filesystem::path> folders = DesktopId::applicationFolders());

    std::optional<FrontmostApplication::DesktopEntry> lookup(const std::string& windowClass);

    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::optional<std::filesystem::file_time_type>> folderTimes() const;

    std::vector<std::filesystem::path> folders_;
    std::vector<std::optional<std::filesystem::file_time_type>> times_;
    std::unordered_map<std::string, std::optional<FrontmostApplication::DesktopEntry>> entries_;
    std::deque<std::string> order_; // the remembered classes, first remembered first
};

} // namespace pv
