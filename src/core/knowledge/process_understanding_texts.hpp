#pragma once

#include "common/date.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pv {

// Facts and plain-language texts derived from a process's identity and executable path: its start date
// and running time, its catalogue description and the one-paragraph explanation of the process detail
// page. The owning application bundle is ProcessUnderstanding::appPath. Pure functions, any thread.
//
// Every explanation says what the evidence does not establish: a name match is a hint, never an identity.
struct ProcessUnderstandingTexts {
    static constexpr std::string_view catalogMatchNote =
        " Catalog match by exact executable name in a system location; not verified publisher identity. "
        "Leave system services running unless investigating a specific problem.";
    static constexpr std::string_view serviceDirectoryText =
        "Located in a Linux service directory. Its specific purpose is not identified here; do not stop it "
        "solely because its name is unfamiliar.";
    static constexpr std::string_view unknownOwnershipText =
        "Ownership is not established. The executable, parent and project below are evidence to "
        "investigate, not proof that this process is unnecessary.";

    // The start date (start time in microseconds since 1970), or nothing when the start time is 0, the
    // reference is not finite, or the start lies after the reference.
    static std::optional<Date> startDate(const ProcessIdentity& identity, Date reference);

    // Seconds from the start date to the reference, never negative; nothing when there is no start date.
    static std::optional<double> duration(const ProcessIdentity& identity, Date reference);

    // "<category>: <role> Source: <source>." for a catalogue match, else nothing.
    static std::optional<std::string> catalogDescription(std::string_view executable);

    // The first rule that applies: catalogue match, application bundle, service directory, coding-agent
    // label, unknown ownership. Never empty.
    static std::string explanation(const LiveProcess& process);
};

} // namespace pv
