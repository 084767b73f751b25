#pragma once

#include <cstddef>

// How many signals the running application keeps of each kind. Any program of the user can post agent
// status signals, so every table they fill is bounded, far above what real agents fill: beyond its bound a
// table gives up its oldest signals (by the time they were observed). To cost a fixed small amount per
// signal however long a flood lasts, the stored tables are trimmed back to their bound in one pass once
// they pass it by `trimSlack`; the parked signals keep the exact 256 their rule names.
namespace pv::agent_signal_limits {

inline constexpr std::size_t storedSignals = 1024;  // newest signal per agent process
inline constexpr std::size_t sharedSessions = 1024; // newest signal per shared Codex session
inline constexpr std::size_t trimSlack = 128;

} // namespace pv::agent_signal_limits
