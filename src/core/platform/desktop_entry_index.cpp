#include "platform/desktop_entry_index.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace pv {
namespace {

constexpr std::string_view suffix = ".desktop";
// Deeper than any applications folder nests its entries.
constexpr int maximumDepth = 16;

struct DirectoryCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Search order: the earlier applications folder first, then the shallower file, then the path, so that
// the order never depends on the order of reading.
bool before(const DesktopEntryIndex::App& a, const DesktopEntryIndex::App& b) {
    if (a.folder != b.folder) return a.folder < b.folder;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.path < b.path;
}

template <class Ptr>
void insertOrdered(std::vector<Ptr>& list, const Ptr& app) {
    list.insert(std::upper_bound(list.begin(), list.end(), app, [](const Ptr& a, const Ptr& b) { return before(*a, *b); }),
                app);
}

template <class Ptr>
bool eraseByPath(std::vector<Ptr>& list, const std::string& path) {
    std::erase_if(list, [&](const Ptr& a) { return a->path == path; });
    return list.empty();
}

} // namespace

void DesktopEntryIndex::Lookup::add(const AppPtr& app) {
    byPath[app->path] = app;
    insertOrdered(byId[app->id], app);
    if (!app->startupWMClass.empty()) insertOrdered(byClass[app->startupWMClass], app);
    auto& ids = byFoldedId[text::foldCase(app->id)];
    if (std::find(ids.begin(), ids.end(), app->id) == ids.end()) ids.push_back(app->id);
}

void DesktopEntryIndex::Lookup::remove(const std::string& path) {
    const auto found = byPath.find(path);
    if (found == byPath.end()) return;
    const AppPtr app = found->second;
    byPath.erase(found);
    if (const auto it = byId.find(app->id); it != byId.end() && eraseByPath(it->second, path)) {
        byId.erase(it);
        const auto folded = byFoldedId.find(text::foldCase(app->id));
        if (folded != byFoldedId.end()) {
            std::erase(folded->second, app->id);
            if (folded->second.empty()) byFoldedId.erase(folded);
        }
    }
    if (!app->startupWMClass.empty())
        if (const auto it = byClass.find(app->startupWMClass); it != byClass.end() && eraseByPath(it->second, path))
            byClass.erase(it);
}

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

DesktopEntryIndex::AppPtr DesktopEntryIndex::readEntry(const std::string& path, const std::string& id,
                                                       std::size_t folder, int depth) {
    // Links are followed: Flatpak exports its applications' entries as links into their deployments.
    auto entry = DesktopEntry::read(path, RegularFile::Link::follow);
    if (!entry) return nullptr;
    auto app = std::make_shared<App>();
    app->id = id;
    app->path = path;
    app->name = std::move(entry->name);
    app->icon = std::move(entry->icon);
    app->program = entry->program().value_or("");
    app->startupWMClass = std::move(entry->startupWMClass);
    app->flatpak = std::move(entry->flatpak);
    app->hidden = entry->hidden;
    app->noDisplay = entry->noDisplay;
    app->folder = folder;
    app->depth = depth;
    return app;
}

void DesktopEntryIndex::forget(const std::string& path, Change& change) {
    const auto found = listed_.find(path);
    if (found == listed_.end()) return;
    for (const auto& [name, inode] : found->second.entries) {
        change.removed.push_back(path + "/" + name);
        --entryCount_;
    }
    const auto subfolders = std::move(found->second.subfolders);
    found->second.entries.clear();
    found->second.subfolders.clear();
    for (const auto& name : subfolders) {
        forget(path + "/" + name, change);
        listed_.erase(path + "/" + name);
    }
}

void DesktopEntryIndex::scan(const std::string& path, std::size_t folder, int depth, const std::string& relative,
                             Change& change, const std::stop_token& stop) {
    Folder& state = listed_[path];
    state.folder = folder;
    state.depth = depth;
    state.relative = relative;

    struct stat st {};
    std::unique_ptr<DIR, DirectoryCloser> dir;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dir.reset(opendir(path.c_str()));
    if (!dir) {
        forget(path, change);
        state.exists = false;
        state.device = 0;
        state.inode = 0;
        state.modified = {};
        return;
    }
    state.exists = true;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.modified = st.st_mtim;

    std::map<std::string, ino_t> entries;
    std::vector<std::string> subfolders;
    while (const dirent* record = readdir(dir.get())) {
        const std::string_view name = record->d_name;
        if (name == "." || name == "..") continue;
        bool folderLike = record->d_type == DT_DIR;
        if (record->d_type == DT_LNK || record->d_type == DT_UNKNOWN) {
            if (!name.ends_with(suffix)) {
                struct stat target {};
                folderLike = ::stat((path + "/" + std::string(name)).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
            }
        }
        if (folderLike) {
            if (depth + 1 < maximumDepth) subfolders.emplace_back(name);
        } else if (name.ends_with(suffix) && name.size() > suffix.size()) {
            entries.emplace(name, record->d_ino);
        }
    }
    dir.reset();

    // Entries gone or replaced since the last listing.
    for (const auto& [name, inode] : state.entries) {
        const auto now = entries.find(name);
        if (now == entries.end() || now->second != inode) {
            change.removed.push_back(path + "/" + name);
            --entryCount_;
        }
    }
    std::map<std::string, ino_t> kept;
    for (const auto& [name, inode] : entries) {
        if (stop.stop_requested()) return;
        const auto before = state.entries.find(name);
        if (before != state.entries.end() && before->second == inode) {
            kept.emplace(name, inode);
            continue;
        }
        if (entryCount_ >= maximumEntries) {
            full_ = true;
            continue;
        }
        ++entryCount_;
        kept.emplace(name, inode);
        const std::string file = path + "/" + name;
        const auto id = DesktopId::fromRelativePath(relative + name);
        if (!id) continue;
        if (auto app = readEntry(file, *id, folder, depth)) change.added.push_back(std::move(app));
    }
    state.entries = std::move(kept);

    // Subfolders gone since the last listing lose their entries; new ones are read.
    std::sort(subfolders.begin(), subfolders.end());
    for (const auto& name : state.subfolders)
        if (!std::binary_search(subfolders.begin(), subfolders.end(), name)) {
            forget(path + "/" + name, change);
            listed_.erase(path + "/" + name);
        }
    const auto known = state.subfolders;
    state.subfolders = subfolders;
    for (const auto& name : subfolders)
        if (std::find(known.begin(), known.end(), name) == known.end())
            scan(path + "/" + name, folder, depth + 1, relative + name + "/", change, stop);
}

void DesktopEntryIndex::refresh(std::stop_token stop) {
    std::lock_guard refreshing(refreshMutex_);
    Change change;
    bool first = false;
    {
        std::lock_guard data(dataMutex_);
        first = !built_;
    }
    if (first) {
        for (std::size_t i = 0; i < folders_.size(); ++i)
            scan(folders_[i].string(), i, 0, "", change, stop);
        if (stop.stop_requested()) {
            // Half a first reading cannot be applied; the next one starts afresh.
            listed_.clear();
            entryCount_ = 0;
            full_ = false;
            return;
        }
    } else {
        std::vector<std::string> paths;
        paths.reserve(listed_.size());
        for (const auto& [path, state] : listed_)
            paths.push_back(path);
        for (const auto& path : paths) {
            const auto found = listed_.find(path);
            if (found == listed_.end()) continue; // gone with a parent folder listed before it
            const Folder& state = found->second;
            struct stat st {};
            const bool exists = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            const bool same = exists == state.exists &&
                              (!exists || (st.st_dev == state.device && st.st_ino == state.inode &&
                                           sameTime(st.st_mtim, state.modified)));
            if (same) continue;
            const std::size_t folder = state.folder;
            const int depth = state.depth;
            const std::string relative = state.relative;
            // A later refresh reads only what changed, and is not cut short: what it lists is applied whole.
            scan(path, folder, depth, relative, change, std::stop_token());
        }
    }

    if (first) {
        Lookup fresh;
        for (const auto& app : change.added)
            fresh.add(app);
        std::lock_guard data(dataMutex_);
        lookup_ = std::move(fresh);
        built_ = true;
        limited_ = full_;
        ++generation_;
        return;
    }
    std::lock_guard data(dataMutex_);
    limited_ = full_;
    if (change.removed.empty() && change.added.empty()) return;
    for (const auto& path : change.removed)
        lookup_.remove(path);
    for (const auto& app : change.added)
        lookup_.add(app);
    ++generation_;
}

bool DesktopEntryIndex::built() const {
    std::lock_guard data(dataMutex_);
    return built_;
}

bool DesktopEntryIndex::limited() const {
    std::lock_guard data(dataMutex_);
    return limited_;
}

std::uint64_t DesktopEntryIndex::generation() const {
    std::lock_guard data(dataMutex_);
    return generation_;
}

DesktopEntryIndex::AppPtr DesktopEntryIndex::winner(const Lookup& lookup, std::string_view id) const {
    const auto found = lookup.byId.find(std::string(id));
    if (found == lookup.byId.end() || found->second.empty()) return nullptr;
    const AppPtr& first = found->second.front();
    if (first->hidden || first->name.empty()) return nullptr;
    return first;
}

DesktopEntryIndex::AppPtr DesktopEntryIndex::byId(std::string_view id) const {
    std::lock_guard data(dataMutex_);
    return winner(lookup_, id);
}

DesktopEntryIndex::AppPtr DesktopEntryIndex::byPath(std::string_view path) const {
    std::lock_guard data(dataMutex_);
    const auto found = lookup_.byPath.find(std::string(path));
    return found == lookup_.byPath.end() ? nullptr : found->second;
}

DesktopEntryIndex::AppPtr DesktopEntryIndex::byWindowClass(std::string_view windowClass) const {
    if (windowClass.empty() || windowClass.find('/') != std::string_view::npos) return nullptr;
    const std::string folded = text::foldCase(windowClass);
    std::lock_guard data(dataMutex_);
    if (const auto found = lookup_.byClass.find(std::string(windowClass)); found != lookup_.byClass.end())
        for (const auto& app : found->second)
            if (winner(lookup_, app->id) == app) return app;
    if (auto exact = winner(lookup_, windowClass)) return exact;
    if (const auto found = lookup_.byFoldedId.find(folded); found != lookup_.byFoldedId.end())
        for (const auto& id : found->second)
            if (auto app = winner(lookup_, id)) return app;
    return nullptr;
}

std::vector<DesktopEntryIndex::AppPtr> DesktopEntryIndex::apps() const {
    std::lock_guard data(dataMutex_);
    std::vector<AppPtr> out;
    out.reserve(lookup_.byId.size());
    for (const auto& [id, list] : lookup_.byId)
        if (auto app = winner(lookup_, id)) out.push_back(std::move(app));
    return out;
}

} // namespace pv
