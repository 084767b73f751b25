#pragma once

#include "common/date.hpp"
#include "knowledge/property_list.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// One launchd property list that names a process's executable as its program, described in words that
// claim no more than the file says.
struct StartupPolicy {
    static constexpr std::string_view launchRunAtLoad =
        "Configured to run when loaded (not proof of boot or login launch).";
    static constexpr std::string_view launchOnDemand =
        "No verified run-at-load policy; demand, schedule or other triggers may apply.";
    static constexpr std::string_view keepAliveAlways = "Configured to keep running.";
    static constexpr std::string_view keepAliveConditional =
        "Conditional keep-alive policy; conditions are not evaluated.";
    static constexpr std::string_view keepAliveNone = "No unconditional keep-alive policy found.";

    std::string source;    // full path of the property list
    std::string context;   // the kind of folder it was found in
    std::string launch;    // launchRunAtLoad or launchOnDemand
    std::string keepAlive; // keepAliveAlways, keepAliveConditional or keepAliveNone
    std::string match;     // which rule tied the file to the process; empty for a property list

    // The policy of one launchd property list when its program is exactly `executable`, else nothing.
    // "Program" wins over "ProgramArguments"; "BundleProgram" counts only with a bundle, only when it is
    // relative and free of ".." components, and only when neither of the others names a program.
    static std::optional<StartupPolicy> parse(const PropertyList::Dictionary& plist,
                                              std::string_view executable, std::string_view source,
                                              std::string_view context,
                                              const std::optional<std::string>& bundle);

    friend bool operator==(const StartupPolicy&, const StartupPolicy&) = default;
};

// The result of one scan for the launch files that start a process.
struct ProcessMetadata {
    Date date;                           // when the scan finished
    std::vector<StartupPolicy> policies; // matches, in scan order
    std::vector<std::string> folders;    // the folders the scan read, in scan order
    int checked = 0;                     // launch files the scan tried to read
    int skipped = 0;                     // unlistable folders plus unreadable or unparsable launch files
    int masked = 0;                      // masked systemd units: counted, never read
    bool limited = false;                // stopped early at a limit or by cancellation
    double seconds = 0;                  // duration of the scan, on a monotonic clock
};

} // namespace pv
