#pragma once

#include "platform/desktop_entry.hpp"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace pv {

// Every desktop entry of the applications folders, read once and then kept current file by file, so that
// finding an application by desktop id, file or window class costs a few hash lookups on any thread. A
// desktop may install tens of thousands of entries, and reading them all takes seconds: refresh() is for a
// worker thread; the lookups never touch a file.
//
// refresh() reads everything the first time. Later it looks at the status of every folder it knows (and of
// the applications folders that did not exist), lists again only a folder that changed, and reads only the
// entries that are new there or were replaced (a new file, as a package manager or an editor writes one by
// renaming over the old); an entry edited in place keeps what was read until its folder changes.
//
// Links to folders are followed (a distribution may link a subfolder in), but a folder is listed once
// whatever number of paths lead to it: a link back up (one stray "ln -s ." is enough) would otherwise make
// every path through it a new folder, k links giving k^16 listings. The walk goes level by level across
// all applications folders, so that a link to some huge tree spends the folder budget only after every real
// entry near the top has been read.
//
// Thread-safe: refreshes run one at a time; lookups may run meanwhile and see the index before or after
// each change.
class DesktopEntryIndex {
public:
    // More entries than any real system installs; further files are not read, and the index says so.
    static constexpr std::size_t maximumEntries = 250'000;
    // More folders (links into folders included) than any real set of applications folders holds; further
    // ones are not listed, and the index says so.
    static constexpr std::size_t maximumFolders = 4'096;

    // How a walk goes, for tests: its folder budget, and what to call on the refreshing thread before each
    // folder is listed (with the refresh's stop token), which lets a test hold a walk at a known folder.
    struct Walk {
        std::size_t maximumFolders = 0;
        std::function<void(const std::string& folder, const std::stop_token& stop)> observer;
    };

    // One indexed entry file.
    struct App {
        std::string id;   // the desktop id, without ".desktop"
        std::string path; // the file, as found below its applications folder
        std::string name;
        std::string icon;
        std::string program; // Exec='s program; empty when it has none
        std::string startupWMClass;
        std::string flatpak;
        bool hidden = false;
        bool noDisplay = false;
        std::size_t folder = 0; // position of its applications folder in the search order
        int depth = 0;          // subfolders below it
    };

    explicit DesktopEntryIndex(std::vector<std::filesystem::path> folders = DesktopId::applicationFolders());
    DesktopEntryIndex(std::vector<std::filesystem::path> folders, Walk walk);
    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;

    // Reads what changed since the last refresh (everything, the first time). Any thread; meant for a worker.
    // A stop request ends it before the next folder or entry: the lookups keep what the last whole refresh
    // gave (nothing before the first), and the refresh after a stopped one reads everything again.
    void refresh(std::stop_token stop = {});
    // Whether a refresh has completed: before that every lookup finds nothing.
    bool built() const;
    // Whether the last refresh left files or folders unread because the index was full.
    bool limited() const;

    // The application of a desktop id: the entry of that id in the first folder that has one, unless that
    // entry is hidden (deleted) or has no name.
    std::shared_ptr<const App> byId(std::string_view id) const;
    // The entry read from this file, whichever id wins; nothing for a file not indexed.
    std::shared_ptr<const App> byPath(std::string_view path) const;
    // The application whose windows carry this class: an application whose StartupWMClass is the class,
    // else one whose id equals it ignoring case, as desktops match windows to applications.
    std::shared_ptr<const App> byWindowClass(std::string_view windowClass) const;
    // Every application as byId gives it, in no particular order.
    std::vector<std::shared_ptr<const App>> apps() const;
    // Incremented by every refresh that changed anything.
    std::uint64_t generation() const;

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // One entry file read into an App (links followed, as Flatpak exports its entries as links); nothing when
    // it cannot be read or parsed. `folder` and `depth` as in App.
    static std::shared_ptr<const App> readEntry(const std::string& path, const std::string& id, std::size_t folder,
                                                int depth);

private:
    using AppPtr = std::shared_ptr<const App>;
    // What lookups read; guarded by dataMutex_.
    struct Lookup {
        std::unordered_map<std::string, AppPtr> byPath;
        std::unordered_map<std::string, std::vector<AppPtr>> byId;      // in search order
        std::unordered_map<std::string, std::vector<AppPtr>> byClass;   // in search order
        std::unordered_map<std::string, std::vector<std::string>> byFoldedId;
        void add(const AppPtr& app);
        void remove(const std::string& path);
    };
    // What refresh remembers of a folder it listed; guarded by refreshMutex_.
    struct Folder {
        std::size_t folder = 0;
        int depth = 0;
        std::string relative; // below its applications folder, ending in "/" ("" at the top)
        bool exists = false;
        bool alias = false; // another path lists this folder (the same device and inode): nothing read here
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        std::map<std::string, ino_t> entries; // file name -> inode as listed
        std::vector<std::string> subfolders;  // names
    };
    struct Change {
        std::vector<std::string> removed; // paths
        std::vector<AppPtr> added;
    };
    // A folder waiting to be listed.
    struct Pending {
        std::string path;
        std::size_t folder = 0;
        int depth = 0;
        std::string relative;
    };
    using Identity = std::pair<dev_t, ino_t>;

    AppPtr winner(const Lookup& lookup, std::string_view id) const;
    // Lists one folder: its entries changed since the last listing are read into `change`, its new subfolders
    // queued. False when a stop request cut the listing short.
    bool scan(const Pending& pending, Change& change, std::deque<Pending>& queue, const std::stop_token& stop);
    // Whether a queued folder is still below the folder that queued it.
    bool stillListed(const Pending& pending) const;
    // Lists the queued folders, and the ones they queue, in order. False when stopped.
    bool walk(std::deque<Pending>& queue, Change& change, const std::stop_token& stop);
    // Drops what a folder's listing gave: its entries (into `change`) and everything below it.
    void forget(const std::string& path, Change& change);
    // Forgets a folder and the folder itself.
    void drop(const std::string& path, Change& change);
    // Frees the folder's device and inode for another path to list, when `path` holds them.
    void release(const std::string& path, const Folder& state);
    // Forgets every listing, so that the next refresh reads everything again.
    void restart();

    const std::vector<std::filesystem::path> folders_;
    const Walk walk_;

    mutable std::mutex refreshMutex_;
    std::map<std::string, Folder> listed_; // by path; applications folders included even when missing
    std::map<Identity, std::string> owners_; // each listed folder's device and inode -> the path that lists it
    std::size_t entryCount_ = 0;
    bool full_ = false;
    bool walked_ = false; // listed_ holds a whole walk, which later refreshes bring up to date

    mutable std::mutex dataMutex_;
    Lookup lookup_;
    bool built_ = false;
    bool limited_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace pv
