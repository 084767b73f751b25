/*
 * Turns a trial's outcome, times and call counts into display strings. functionSummary builds on
 * calls and milliseconds, so a function row reads the same as those helpers' own output.
 */
#include "investigations/shell_diagnosis_texts.hpp"

#include "common/display_format.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace pv::shell_texts {

std::string outcome(const ShellTrial& trial) {
    switch (trial.outcome) {
    case ShellTrial::Outcome::completed: return std::string(completed);
    case ShellTrial::Outcome::timedOut: return std::string(timedOut);
    case ShellTrial::Outcome::outputLimit: return std::string(outputLimit);
    // Leaves the switch for the exit text below: an exitCode of 1 ends the line in "exit 1", an
    // absent one in "exit unknown".
    case ShellTrial::Outcome::exitedEarly: break;
    }
    return std::string(exitedEarlyPrefix) + (trial.exitCode ? std::to_string(*trial.exitCode) : std::string(unknownExit));
}

std::string milliseconds(double value) {
    // fmt, unlike printf, never reads the locale: a point and no grouping, whatever the user's settings.
    return fmt::format("{:.0f} ms", value);
}

std::string calls(std::int64_t count) {
    // Clamped before the cast, because a negative count would wrap to a huge unsigned number: -1
    // would read as 18446744073709551615.
    return display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)), "call", "calls");
}

std::string functionSummary(const ShellFunctionTiming& function) {
    return fmt::format("{}, {}, self time {}, inclusive time {}", function.name, calls(function.calls),
                       milliseconds(function.selfMilliseconds), milliseconds(function.totalMilliseconds));
}

} // namespace pv::shell_texts
