#pragma once

#include "common/date.hpp"
#include "knowledge/property_list.hpp"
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

// One launchd property list found by the app access scan: what it starts and what the file says about when.
struct StartupAuditItem {
    std::string id;                        // the property list's full path (as `source`)
    std::string label;                     // "Label", trimmed; else the file name without its extension
    std::optional<std::string> executable; // the absolute program it starts, when one qualifies
    std::string source;                    // the property list's full path
    std::string context;                   // the kind of folder it lies in
    std::string launch;                    // what the file says about starting
    std::string keepAlive;                 // what the file says about staying up
    bool observedRunning = false;          // a process of the live sample runs `executable`
    std::optional<std::string> appPath;    // the application bundle holding `executable`

    friend bool operator==(const StartupAuditItem&, const StartupAuditItem&) = default;
};

// One installed application bundle and what its information property list declares.
struct AppAccessAuditItem {
    std::string name;                           // display name
    std::string path;                           // the bundle, ending in ".app"
    std::optional<std::string> bundleID;        // "CFBundleIdentifier" when it is text
    std::vector<std::string> declaredRequests;  // privacy areas from usage descriptions, plain text order
    int observedProcesses = 0;                  // live processes running an executable inside the bundle
    std::vector<StartupAuditItem> startupItems; // launch items whose program lies in the bundle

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
    int checkedStartupFiles = 0;                      // launchd property lists the scan tried to read
    int unavailable = 0;                              // folders and property lists that did not list or read
    bool limited = false;                             // stopped at a budget or by a stop request
    bool liveSampleAvailable = false;                 // a live sample existed when the scan started
};

// Lists the launch files of the three launchd folders and the applications of the two application folders,
// within fixed budgets, and matches them against the live processes. Reads only; never fails: what it cannot
// read is counted in `unavailable`, and a scan cut short is `limited`. On Linux none of these folders
// exists, so a scan of the real system finds nothing and counts nothing. Scans on one reader run one at a
// time; any thread.
class AppAccessAuditReader {
public:
    static constexpr int maxExaminedEntries = 2048;
    static constexpr int maxStartupFilesRead = 512;
    static constexpr int maxAppsListed = 512;

    // `systemRoot` is where "/Library" and "/Applications" are found ("/" on the real system).
    explicit AppAccessAuditReader(std::string systemRoot = "/");

    // One scan. Only each process's executable is read. A stop request is looked at before each of the
    // five folders, never inside one; a stopped scan is `limited` and holds what it gathered.
    AppAccessAudit scan(std::string_view home, std::span<const LiveProcess> processes, bool liveSampleAvailable,
                        std::stop_token stop = {});

    // The sorted full paths of a folder's entries. A missing folder gives none and counts nothing; one that
    // is not a real folder (a link to one included) or cannot be listed adds one to `unavailable`.
    static std::vector<std::string> entries(const std::string& folder, int& unavailable);

    // The launch item of one property-list dictionary.
    static StartupAuditItem startupItem(const PropertyList::Dictionary& plist, const std::string& source,
                                        std::string_view context,
                                        const std::unordered_set<std::string>& liveExecutables);

    // A property-list Boolean as true or false; nothing for any other value (the number 1 included).
    static std::optional<bool> boolean(const PropertyList* value);

    // The privacy areas an information property list declares through non-empty usage descriptions,
    // without repeats, in plain text order.
    static std::vector<std::string> declaredRequests(const PropertyList::Dictionary& info);

private:
    std::string systemRoot_;
    std::mutex mutex_;
};

} // namespace pv
