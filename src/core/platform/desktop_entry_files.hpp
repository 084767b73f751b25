#pragma once

#include "platform/desktop_entry.hpp"
#include "platform/desktop_entry_index.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pv {

// The applications of a few desktop ids, each found by reading only the files its id can name in the
// applications folders (DesktopId::find), never by listing a folder. For a short-lived reader, such as the
// command-line capture, that meets a handful of ids and has no time for a whole index. The answer for an id
// follows DesktopEntryIndex::byId: the first folder's readable entry of that id, unless it is hidden or has
// no name. Each id is looked up once and its answer kept for the object's life. One owner at a time.
//
// The user's own applications folder is writable by any of the user's processes, and so is the name of the
// unit a process runs in: the searches are paid from a budget of file-system calls per id and one for the
// object's life, so a reader ends on time whatever the folders hold. An id whose search runs out of budget
// names no application (its processes keep their own names), as does every id met after the whole budget
// is spent.
class DesktopEntryFiles {
public:
    // Far more distinct applications than one machine runs; ids met after that are not looked up.
    static constexpr std::size_t maximumIds = 4096;
    // File-system calls for all the reader's searches: a few hundred real ids, each costing a few calls per
    // applications folder, fit many times over; the worst folders spend it in tens of milliseconds.
    static constexpr std::size_t maximumCalls = 32 * 1024;

    explicit DesktopEntryFiles(std::vector<std::filesystem::path> folders = DesktopId::applicationFolders(),
                               std::size_t calls = maximumCalls);

    std::shared_ptr<const DesktopEntryIndex::App> byId(std::string_view id);

private:
    std::vector<std::filesystem::path> folders_;
    std::size_t calls_; // left for the searches still to come
    std::unordered_map<std::string, std::shared_ptr<const DesktopEntryIndex::App>> known_;
};

} // namespace pv
