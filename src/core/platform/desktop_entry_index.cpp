#include "platform/desktop_entry_index.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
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

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::filesystem::path> folders)
    : DesktopEntryIndex(std::move(folders), Walk{maximumFolders, {}}) {}

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::filesystem::path> folders, Walk walk)
    : folders_(std::move(folders)), walk_(std::move(walk)) {}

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
    for (const auto& name : subfolders)
        drop(path + "/" + name, change);
}

void DesktopEntryIndex::drop(const std::string& path, Change& change) {
    forget(path, change);
    const auto found = listed_.find(path);
    if (found == listed_.end()) return;
    release(path, found->second);
    listed_.erase(found);
}

void DesktopEntryIndex::release(const std::string& path, const Folder& state) {
    if (!state.exists || state.alias) return;
    const auto owner = owners_.find({state.device, state.inode});
    if (owner != owners_.end() && owner->second == path) owners_.erase(owner);
}

void DesktopEntryIndex::restart() {
    listed_.clear();
    owners_.clear();
    entryCount_ = 0;
    full_ = false;
    walked_ = false;
}

bool DesktopEntryIndex::scan(const Pending& pending, Change& change, std::deque<Pending>& queue,
                             const std::stop_token& stop) {
    const std::string& path = pending.path;
    Folder& state = listed_[path];
    state.folder = pending.folder;
    state.depth = pending.depth;
    state.relative = pending.relative;

    // The folder is opened first and its identity taken from what was opened, so a swap between the two
    // cannot make one folder pass for another. Without blocking: a fifo at the name is no folder.
    std::unique_ptr<DIR, DirectoryCloser> dir;
    struct stat st {};
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        if (::fstat(fd, &st) == 0) dir.reset(::fdopendir(fd));
        if (!dir) ::close(fd);
    }
    const Identity identity{st.st_dev, st.st_ino};
    if (!dir || (state.exists && !state.alias && Identity{state.device, state.inode} != identity)) {
        // Gone, or another folder now: what was listed here goes.
        forget(path, change);
        release(path, state);
        state.exists = false;
        state.alias = false;
    }
    if (!dir) {
        state.device = 0;
        state.inode = 0;
        state.modified = {};
        return true;
    }
    state.exists = true;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.modified = st.st_mtim;
    if (const auto owner = owners_.find(identity); owner != owners_.end() && owner->second != path) {
        // Listed under another path already (a link to it, a link loop): listed once, its entries found once.
        forget(path, change);
        state.alias = true;
        return true;
    }
    state.alias = false;
    owners_[identity] = path;

    std::map<std::string, ino_t> entries;
    std::vector<std::string> subfolders;
    while (const dirent* record = readdir(dir.get())) {
        if (stop.stop_requested()) return false;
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
            if (pending.depth + 1 < maximumDepth) subfolders.emplace_back(name);
        } else if (name.ends_with(suffix) && name.size() > suffix.size()) {
            // A folder holding more names than the whole index may is read only up to what the index can take.
            if (entries.size() < maximumEntries) entries.emplace(name, record->d_ino);
            else full_ = true;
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
        if (stop.stop_requested()) return false;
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
        const auto id = DesktopId::fromRelativePath(pending.relative + name);
        if (!id) continue;
        if (auto app = readEntry(file, *id, pending.folder, pending.depth)) change.added.push_back(std::move(app));
    }
    state.entries = std::move(kept);

    // Subfolders gone since the last listing lose their entries; new ones are queued while the folder budget
    // lasts. One left out is not remembered, so a later listing of this folder tries it again.
    std::sort(subfolders.begin(), subfolders.end());
    std::vector<std::string> known = std::move(state.subfolders);
    state.subfolders.clear();
    for (const auto& name : known)
        if (!std::binary_search(subfolders.begin(), subfolders.end(), name)) drop(path + "/" + name, change);
    std::sort(known.begin(), known.end());
    std::vector<std::string> listing;
    for (auto& name : subfolders) {
        if (std::binary_search(known.begin(), known.end(), name)) {
            listing.push_back(std::move(name));
            continue;
        }
        if (listed_.size() + queue.size() >= walk_.maximumFolders) {
            full_ = true;
            continue;
        }
        queue.push_back({path + "/" + name, pending.folder, pending.depth + 1, pending.relative + name + "/"});
        listing.push_back(std::move(name));
    }
    state.subfolders = std::move(listing);
    return true;
}

bool DesktopEntryIndex::stillListed(const Pending& pending) const {
    if (pending.depth == 0) return true;
    // A subfolder is listed while its parent's listing names it: one queued before its parent dropped it
    // (the parent was listed again and it was gone) is not.
    const auto slash = pending.path.rfind('/');
    if (slash == std::string::npos) return false;
    const auto parent = listed_.find(pending.path.substr(0, slash));
    if (parent == listed_.end()) return false;
    const auto& names = parent->second.subfolders;
    return std::binary_search(names.begin(), names.end(), pending.path.substr(slash + 1));
}

bool DesktopEntryIndex::walk(std::deque<Pending>& queue, Change& change, const std::stop_token& stop) {
    while (!queue.empty()) {
        if (stop.stop_requested()) return false;
        const Pending pending = std::move(queue.front());
        queue.pop_front();
        if (!stillListed(pending)) continue;
        if (walk_.observer) walk_.observer(pending.path, stop);
        if (stop.stop_requested() || !scan(pending, change, queue, stop)) return false;
    }
    return true;
}

void DesktopEntryIndex::refresh(std::stop_token stop) {
    std::lock_guard refreshing(refreshMutex_);
    Change change;
    const bool first = !walked_;
    std::deque<Pending> queue;
    if (first) {
        restart();
        // Every applications folder's top first, then each level below in turn.
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            std::string path = folders_[i].string();
            const bool repeated = std::any_of(queue.begin(), queue.end(), [&](const Pending& p) { return p.path == path; });
            if (!repeated) queue.push_back({std::move(path), i, 0, ""});
        }
    } else {
        for (const auto& [path, state] : listed_) {
            struct stat st {};
            const bool exists = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            const bool same = exists == state.exists &&
                              (!exists || (st.st_dev == state.device && st.st_ino == state.inode &&
                                           sameTime(st.st_mtim, state.modified)));
            // A path that led to a folder listed elsewhere lists it itself once that other path is gone.
            const bool orphan = state.alias && !owners_.contains({state.device, state.inode});
            if (!same || orphan) queue.push_back({path, state.folder, state.depth, state.relative});
        }
    }
    // Walked in two rounds at most: a folder forgotten in the first may free a folder for a path that led to
    // it, which then lists it in the second.
    for (int round = 0; round < 2 && !queue.empty(); ++round) {
        if (!walk(queue, change, stop)) {
            // Half a walk cannot be applied; the lookups keep the last whole one and the next refresh reads
            // everything again.
            restart();
            return;
        }
        for (const auto& [path, state] : listed_)
            if (state.alias && !owners_.contains({state.device, state.inode}))
                queue.push_back({path, state.folder, state.depth, state.relative});
    }
    walked_ = true;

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
