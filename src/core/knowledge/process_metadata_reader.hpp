#pragma once

#include "common/date.hpp"
#include "knowledge/startup_policy.hpp"
#include "process/live_process.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The result of one scan for the launchd property lists that start a process.
struct ProcessMetadata {
    Date date;                           // when the scan finished
    std::vector<StartupPolicy> policies; // matches, in scan order
    int checked = 0;                     // entries named like a property list that the scan tried to read
    int skipped = 0;                     // unlistable folders plus unreadable or unparsable property lists
    bool limited = false;                // stopped early at a limit or by cancellation
    double seconds = 0;                  // duration of the scan, on a monotonic clock
};

// Looks for the launchd property lists that name a process's executable as their program, in the standard
// launchd folders and inside the process's application bundle. The scan is bounded in files, entries and
// bytes and never follows a symbolic link to a property list. One reader per detail page; its scans run
// one at a time.
class ProcessMetadataReader {
public:
    static constexpr int maxChecked = 512;
    static constexpr int maxVisited = 2048;
    static constexpr std::int64_t maxFileBytes = 131072;

    // Where the standard folders are: the user's home folder and the system root ("/").
    struct Roots {
        std::string home;
        std::string system = "/";
    };

    struct Folder {
        std::string path;
        std::string context;
        std::optional<std::string> bundle; // the bundle a relative "BundleProgram" resolves in
    };

    // Scans the current user's home folder and the system root.
    ProcessMetadataReader();
    explicit ProcessMetadataReader(Roots roots);

    // One scan for the process's executable. A stop request ends it at the next directory entry, with
    // `limited` set and what was found so far. Thread-safe; concurrent scans run one after the other.
    ProcessMetadata inspect(const LiveProcess& process, std::stop_token stop = {});
    ProcessMetadata inspect(std::string_view executable, std::stop_token stop = {});

    // The folders scanned for an executable, in scan order: the application bundle's own launchd folders
    // first when the executable lies in one, then the user's and the system's.
    static std::vector<Folder> folders(std::string_view executable, const Roots& roots);

    // The bytes of a regular file of 1 to 131,072 bytes at an absolute path, reached without following a
    // symbolic link at any level and read in one read of exactly its size; nothing otherwise. Never blocks
    // on a FIFO or device.
    static std::optional<std::vector<std::uint8_t>> readRegularFile(std::string_view path);

private:
    Roots roots_;
    std::mutex mutex_;
};

} // namespace pv
