#pragma once

#include "audits/app_access_audit.hpp"
#include "knowledge/startup_policy.hpp"
#include "process/live_process.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace pv {

// Looks for the launch files that start a process: the autostart entries and systemd units of the folders App
// access reads, with the user-unit folders of the packages and the desktop's configuration, read by App
// access's own readers (AppAccessAuditReader). A file matches by the first of these rules that holds:
//   - the process runs in the file's own systemd unit (its control group names the unit, and the file is the
//     first of that name, or of its template's, in the order systemd reads the folders);
//   - the process runs in the unit systemd's xdg-autostart generator made from the autostart entry;
//   - the program the file starts, resolved, is the executable (and, where that program is a script
//     interpreter given a script, the process runs the same script);
//   - the executable is a script interpreter and the script its command line names is the program the file
//     starts.
// A link in a unit folder is read as systemd reads it (UnitFileLink): an alias through to the unit file it
// names, and matched by unit as that unit; a masked unit is counted and never read. Any other link to a
// launch file is not followed. The scan is bounded in files and entries as the App access scan is, and
// reports how much it checked, what it could not read, which units were masked, which folders it read and
// whether it stopped at a limit. One reader per detail page; its scans run one at a time.
class ProcessMetadataReader {
public:
    static constexpr int maxChecked = AppAccessAuditReader::maxStartupFilesRead;
    static constexpr int maxVisited = AppAccessAuditReader::maxExaminedEntries;

    // Which rule tied a file to the process, as the policy's `match` says it.
    static constexpr std::string_view matchUnit = "Matched by unit: the process runs in this systemd unit";
    static constexpr std::string_view matchAlias =
        "Matched by unit: this link is an alias of the systemd unit the process runs in";
    static constexpr std::string_view matchAutostartUnit =
        "Matched by unit: the process runs in the unit systemd made from this autostart entry";
    static constexpr std::string_view matchExecutable = "Matched by executable: the file starts this program";
    static constexpr std::string_view matchScript =
        "Matched by script: the file starts the script this interpreter runs";

    // What ties a running process to the file that starts it.
    struct Running {
        std::string executable;
        std::optional<std::string>
            script; // the script file an interpreter runs, as its command line names it
        std::optional<std::string>
            scriptPath; // that script against the process's working folder, links resolved
        std::optional<std::string> service; // the service unit its control group names
    };

    // This user's folders (as App access reads them) and home.
    ProcessMetadataReader();
    ProcessMetadataReader(AppAccessAuditReader::Locations locations, std::string home);

    // What the process's folder below the proc root tells of it: its command line (at most the probes'
    // cmdline bytes), working folder and control group (at most AppUnit::maximumTextBytes), read through one
    // descriptor of the folder after its start time showed it is this very instance. Only the executable
    // when the instance has gone or cannot be read.
    Running running(const LiveProcess& process) const;

    // One scan for the process. A stop request ends it at the next entry, with `limited` set and what was
    // found so far. Thread-safe; concurrent scans run one after the other.
    ProcessMetadata inspect(const LiveProcess& process, std::stop_token stop = {});
    ProcessMetadata inspect(const Running& process, std::stop_token stop = {});

private:
    AppAccessAuditReader reader_;
    std::string home_;
    std::mutex mutex_;
};

} // namespace pv
