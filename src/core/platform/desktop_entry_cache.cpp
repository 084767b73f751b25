/*
 * Answers repeated window class lookups from memory, after comparing every folder's time on each
 * call, hits included.
 */
#include "platform/desktop_entry_cache.hpp"

namespace pv {

namespace fs = std::filesystem;

DesktopEntryCache::DesktopEntryCache(std::vector<fs::path> folders) : folders_(std::move(folders)) {
    times_ = folderTimes();
}

std::vector<std::optional<fs::file_time_type>> DesktopEntryCache::folderTimes() const {
    std::vector<std::optional<fs::file_time_type>> times;
    times.reserve(folders_.size());
    for (const auto& folder : folders_) {
        std::error_code ec;
        const auto time = fs::last_write_time(folder, ec);
        // A time that cannot be read becomes nullopt, so a folder appearing or vanishing also
        // counts as a change.
        times.push_back(ec ? std::nullopt : std::optional(time));
    }
    return times;
}

std::optional<FrontmostApplication::DesktopEntry> DesktopEntryCache::lookup(const std::string& windowClass) {
    // Times are taken before entries are read, so a folder changed during the read differs at the
    // next lookup.
    if (auto now = folderTimes(); now != times_) {
        times_ = std::move(now);
        entries_.clear();
        order_.clear();
    }
    if (const auto it = entries_.find(windowClass); it != entries_.end()) return it->second;
    auto entry = FrontmostApplication::desktopEntry(windowClass, folders_);
    if (entries_.size() == capacity) {
        // Erased before the pop, as the key is a reference into the deque.
        entries_.erase(order_.front());
        order_.pop_front();
    }
    // An empty result is remembered too, sparing another search.
    entries_.emplace(windowClass, entry);
    order_.push_back(windowClass);
    return entry;
}

} // namespace pv
