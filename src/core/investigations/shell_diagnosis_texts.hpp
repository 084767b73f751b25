#pragma once

// What the terminal start-up sheet says about a diagnosis: the outcome line of a trial, its times and call
// counts, the line a screen reader hears for a function row, and the two ways a diagnosis can fail.
// Numbers are written with a point and without grouping in every locale.

#include "investigations/shell_diagnoser.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pv::shell_texts {

inline constexpr std::string_view completed = "Startup reached diagnostic command";
inline constexpr std::string_view timedOut = "Timed out · duration is not a completed startup";
inline constexpr std::string_view outputLimit = "Stopped at output limit · incomplete";
inline constexpr std::string_view exitedEarlyPrefix = "No complete marker · exit ";
inline constexpr std::string_view unknownExit = "unknown";

inline constexpr std::string_view cancelled = "Probe cancelled. Startup-script side effects may remain.";
inline constexpr std::string_view failed =
    "Could not start the diagnostic shell. No result is available; try the minimal baseline again.";

// The one-line outcome of a trial.
std::string outcome(const ShellTrial& trial);
// Whole milliseconds: "%.0f ms".
std::string milliseconds(double value);
// "%lld calls".
std::string calls(std::int64_t count);
// "<name>, <n> calls, self time <t> ms, inclusive time <t> ms".
std::string functionSummary(const ShellFunctionTiming& function);

} // namespace pv::shell_texts
