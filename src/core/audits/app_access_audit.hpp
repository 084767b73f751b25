#pragma once

#include "common/date.hpp"
#include "audits/launch_program.hpp"
#include "audits/systemd_unit_file.hpp"
#include "platform/desktop_entry.hpp"
#include "process/live_process.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pv {

// One launch file found by the app access scan (an autostart entry or a systemd unit): what it starts and
// what the file says about when.
struct StartupAuditItem {
    // Whose folder the file lies in: the user's own, the one every user's session reads, or the machine's.
    enum class Scope { user, allUsers, system };

    std::string id;                        // the file's full path (as `source`)
    std::string label;                     // Name= or Description=, trimmed; else the file name without extension
    std::optional<std::string> executable; // the absolute program it starts, when one qualifies
    std::optional<std::string> script;     // the script file that program runs, when it is a script interpreter
    std::string source;                    // the file's full path
    std::string context;                   // the kind of folder it lies in
    Scope scope = Scope::user;
    std::string launch;                    // what the file says about starting
    std::string keepAlive;                 // what the file says about staying up
    bool observedRunning = false;          // a process of the live sample runs `executable`
    std::optional<std::string> appPath;    // the desktop entry of the listed application it starts

    friend bool operator==(const StartupAuditItem&, const StartupAuditItem&) = default;
};

// One installed desktop application and what it declares.
struct AppAccessAuditItem {
    std::string name;                           // display name
    std::string path;                           // its desktop entry, ending in ".desktop"
    std::optional<std::string> bundleID;        // its Flatpak app id, else its desktop id
    std::vector<std::string> declaredRequests;  // areas its Flatpak metadata declares (raw names), plain text order
    bool flatpak = false;                       // its entry exports a Flatpak app
    int observedProcesses = 0;                  // live processes running its program or in its Flatpak instance
    std::vector<StartupAuditItem> startupItems; // launch items that start it

    const std::string& id() const { return path; }

    // "Startup file" when launch items start it; "May request: A, B" (+N for the areas beyond two) when it
    // declares any.
    std::vector<std::string> reviewCues() const;

    friend bool operator==(const AppAccessAuditItem&, const AppAccessAuditItem&) = default;
};

// The result of one scan, held in memory only.
struct AppAccessAudit {
    Date date;                                        // when the listing finished
    std::vector<AppAccessAuditItem> apps;             // by name, in the file manager's order
    std::vector<StartupAuditItem> otherStartupItems;  // launch items of no listed application, by label
    int checkedApps = 0;                              // applications listed
    int checkedStartupFiles = 0;                      // launch files the scan tried to read
    int unavailable = 0;                              // folders and files that did not list or read
    bool limited = false;                             // stopped at a budget or by a stop request
    std::vector<std::string> oversizedFolders;        // folders whose listing stopped at the entry budget (what
                                                      // was left of it), in scan order
    bool liveSampleAvailable = false;                 // a live sample existed when the scan started
};

// Lists the launch files of the autostart and systemd unit folders and the desktop applications of the XDG
// applications folders, within fixed budgets, and matches them against the live processes. Reads only;
// never fails: what it cannot read is counted in `unavailable`, and a scan cut short is `limited`. Scans on
// one reader run one at a time; any thread.
class AppAccessAuditReader {
public:
    static constexpr int maxExaminedEntries = 2048;
    static constexpr int maxStartupFilesRead = 512;
    static constexpr int maxAppsListed = 512;
    static constexpr std::uint64_t maxUnitFileBytes = 128 * 1024;
    static constexpr std::uint64_t maxMetadataBytes = 128 * 1024;
    static constexpr std::uint64_t maxInstanceInfoBytes = 64 * 1024;

    // Where the scan looks. An empty config or data home is the scan's home folder's ".config" or
    // ".local/share".
    struct Locations {
        std::string configHome;               // autostart/ and systemd/user/ below it
        std::string dataHome;                 // applications/ below it
        std::vector<std::string> dataDirs;    // each one's applications/, after the data home's
        std::vector<std::string> configDirs;  // each one's systemd/user holds user units (start-up check only)
        std::string systemRoot = "/";         // where /etc is found
        std::vector<std::string> searchPath;  // where a program named without a folder is looked up
        std::string procRoot = "/proc";       // live processes' Flatpak instances

        // This user's: $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_DATA_DIRS and $XDG_CONFIG_DIRS as the
        // base-folder rules read them, and $PATH.
        static Locations forCurrentUser();
    };

    // The launch-file folders in scan order, with the kind of file each holds and its context text.
    enum class LaunchFolderKind { autostart, units };
    struct LaunchFolder {
        std::string path;
        LaunchFolderKind kind;
        StartupAuditItem::Scope scope;
        std::string_view context;
        std::vector<std::string_view> wantingTargets; // the targets whose ".wants" links start a unit at login
    };
    std::vector<LaunchFolder> launchFolders(std::string_view home) const;
    // The same with, among the user-unit folders in the order systemd reads them, the folders of user units
    // that the desktop's configuration and the packages provide: each config folder's systemd/user, the data
    // home's systemd/user, /usr/local/lib/systemd/user and /usr/lib/systemd/user. The inspector's start-up
    // check reads them all; App access lists only the units an administrator or the user wrote.
    std::vector<LaunchFolder> launchFoldersWithPackageUnits(std::string_view home) const;
    // The folders an alias in a unit folder of this scope may lead into, as the service manager searches
    // them: for system units /etc/systemd/system, /run/systemd/system and the packages' system-unit folders;
    // for the user's and all users' units the user-unit folders of launchFoldersWithPackageUnits.
    std::vector<std::string> unitSearchFolders(StartupAuditItem::Scope scope, std::string_view home) const;
    // The applications folders in search order.
    std::vector<std::string> applicationFolders(std::string_view home) const;

    explicit AppAccessAuditReader(Locations locations = Locations::forCurrentUser());

    const Locations& locations() const { return locations_; }

    // One scan. Only each process's id and executable are read. A stop request is looked at before each
    // folder, never inside one; a stopped scan is `limited` and holds what it gathered.
    AppAccessAudit scan(std::string_view home, std::span<const LiveProcess> processes, bool liveSampleAvailable,
                        std::stop_token stop = {});

    // The sorted full paths of a folder's entries, at most `budget` of them: a folder with more is listed
    // no further (its first `budget` entries as the folder gives them, sorted) and sets `over`. A missing
    // folder gives none and counts nothing; one that is not a real folder (a link to one included) or cannot
    // be listed adds one to `unavailable`.
    static std::vector<std::string> entries(const std::string& folder, int& unavailable,
                                            int budget = maxExaminedEntries, bool* over = nullptr);

    // An applications folder's desktop entries, its subfolders' included (not through links to folders, so
    // no walk can loop), each with its desktop id, sorted by id. Every entry listed, folders included, takes
    // one from `budget`; a folder with more than is left sets `over`.
    struct ApplicationEntry {
        std::string path;
        std::string desktopID;
    };
    static std::vector<ApplicationEntry> applicationEntries(const std::string& folder, int& unavailable, int& budget,
                                                            bool& over);

    // Whether a file of the folder is of the kind it starts: an autostart entry, a service or a timer unit.
    static bool isLaunchFile(const LaunchFolder& folder, std::string_view path);
    // One launch file of the folder read (links refused) into its launch item, with the Flatpak app an
    // autostart entry starts; nothing when it cannot be read or parsed. `contents`, when given, is the file
    // whose bytes are read for the unit at `path`: the unit file an alias leads to (UnitFileLink).
    struct LaunchFileReading {
        StartupAuditItem item;
        std::string flatpak;
    };
    std::optional<LaunchFileReading> readLaunchFile(const LaunchFolder& folder, const std::string& path,
                                                    const std::unordered_set<std::string>& liveExecutables,
                                                    const std::string& contents = {}) const;

    // The launch item of an autostart entry, or of a systemd unit file, at `source`.
    StartupAuditItem autostartItem(const DesktopEntry& entry, const LaunchFolder& folder, const std::string& source,
                                   const std::unordered_set<std::string>& liveExecutables) const;
    StartupAuditItem unitItem(const SystemdUnitFile& unit, const LaunchFolder& folder, const std::string& source,
                              const std::unordered_set<std::string>& liveExecutables) const;

    // The program a desktop entry starts, and the script it runs, as LaunchProgram::command reads them.
    std::optional<LaunchProgram::Command> entryCommand(const DesktopEntry& entry) const;
    std::optional<std::string> entryProgram(const DesktopEntry& entry) const;

    // The identifier an application is known by: its Flatpak app id, else its desktop id (from the entry's
    // path below its applications folder: "kde/okular.desktop" is "kde-okular"). `path` may be absolute: the
    // part after its last "/applications/" is then the relative path.
    static std::string appIdentifier(const DesktopEntry& entry, std::string_view path);

private:
    std::string configHome(std::string_view home) const;
    std::string dataHome(std::string_view home) const;

    Locations locations_;
    std::mutex mutex_;
};

} // namespace pv
