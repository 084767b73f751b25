#pragma once

#include "platform/desktop_entry.hpp"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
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
// Thread-safe: refreshes run one at a time; lookups may run meanwhile and see the index before or after
// each change.
class DesktopEntryIndex {
public:
    // More entries than any real system installs; further files are not read, and the index says so.
    static constexpr std::size_t maximumEntries = 250'000;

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
    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;

    // Reads what changed since the last refresh (everything, the first time). Any thread; meant for a worker.
    // A stop request ends the first one (which reads everything) between two entries, leaving the index
    // unbuilt; later ones read only what changed and run to their end.
    void refresh(std::stop_token stop = {});
    // Whether a refresh has completed: before that every lookup finds nothing.
    bool built() const;
    // Whether the last refresh left files unread because the index was full.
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

    AppPtr winner(const Lookup& lookup, std::string_view id) const;
    void scan(const std::string& path, std::size_t folder, int depth, const std::string& relative, Change& change,
              const std::stop_token& stop);
    void forget(const std::string& path, Change& change);

    const std::vector<std::filesystem::path> folders_;

    mutable std::mutex refreshMutex_;
    std::map<std::string, Folder> listed_; // by path; applications folders included even when missing
    std::size_t entryCount_ = 0;
    bool full_ = false;

    mutable std::mutex dataMutex_;
    Lookup lookup_;
    bool built_ = false;
    bool limited_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace pv
