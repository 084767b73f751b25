#pragma once

// How long a process has run and when it started, as the live pages write it. Running times count to the
// page's clock (the newest pass's date), so they advance once per pass, not continuously.

#include "common/date.hpp"
#include "process/process_identity.hpp"

#include <string>
#include <string_view>

namespace pv {

struct ProcessTimeTexts {
    static constexpr std::string_view unknown = "Unknown";
    static constexpr std::string_view unavailable = "Unavailable";
    static constexpr std::string_view startedPrefix = "Started ";
    static constexpr std::string_view startUnavailable = "Start time unavailable";

    // "0m 45s" below an hour, "1h 0m" below a day, then "1d 1h"; "Unknown" without a start time, for a
    // start after `now`, or for a duration too long to count in whole seconds.
    static std::string uptime(const ProcessIdentity& identity, Date now);
    static std::string uptime(double seconds);

    // The start as an abbreviated date with the time to the second in the user's locale ("Jan 5, 2026,
    // 10:42:13 AM"), or "Unavailable" without a start time or for a start after `reference`.
    static std::string startTime(const ProcessIdentity& identity, Date reference);
    static std::string startTime(const ProcessIdentity& identity, Date reference, std::string_view locale);

    // A stop target's start line: "Started " with the start time, or "Start time unavailable" where the start
    // time is unavailable.
    static std::string startLine(const ProcessIdentity& identity, Date reference, std::string_view locale);
};

} // namespace pv
