#pragma once

#include "audits/app_access_audit.hpp"
#include "knowledge/startup_policy.hpp"
#include "process/live_process.hpp"

#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace pv {

// Looks for the launch files that start a process's executable: the autostart entries and systemd units of
// the folders App access reads, read by App access's own readers (AppAccessAuditReader), a file matching
// when the program it starts, resolved, is the executable. The scan is bounded in files and entries as the
// App access scan is, never follows a link to a launch file, and reports how much it checked, what it could
// not read, which folders it read and whether it stopped at a limit. One reader per detail page; its scans
// run one at a time.
class ProcessMetadataReader {
public:
    static constexpr int maxChecked = AppAccessAuditReader::maxStartupFilesRead;
    static constexpr int maxVisited = AppAccessAuditReader::maxExaminedEntries;

    // This user's folders (as App access reads them) and home.
    ProcessMetadataReader();
    ProcessMetadataReader(AppAccessAuditReader::Locations locations, std::string home);

    // One scan for the process's executable. A stop request ends it at the next entry, with `limited` set
    // and what was found so far. Thread-safe; concurrent scans run one after the other.
    ProcessMetadata inspect(const LiveProcess& process, std::stop_token stop = {});
    ProcessMetadata inspect(std::string_view executable, std::stop_token stop = {});

private:
    AppAccessAuditReader reader_;
    std::string home_;
    std::mutex mutex_;
};

} // namespace pv
