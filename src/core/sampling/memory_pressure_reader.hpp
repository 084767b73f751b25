#pragma once

// The kernel's memory-pressure level, from pressure stall information (/proc/pressure/memory).
//
// The file holds two lines of stall shares, in percent of wall time over the last 10, 60 and 300 seconds:
// "some" is the share of time in which at least one task waited for memory (reclaim, refaults, swap-in),
// "full" the share in which every runnable task waited at once, so nothing useful ran. The level looks at
// the 10-second averages, the window that follows what the user feels now:
//   Critical  full avg10 >= 5   (a twentieth of all time fully stalled: the desktop visibly freezes), or
//             some avg10 >= 40  (tasks wait for memory most of the time)
//   Warning   some avg10 >= 10  (a tenth of the time someone waits: reclaim is working hard)
//   Normal    anything less
//   Unavailable  the file cannot be read (a kernel without PSI, or PSI switched off)
//   Unknown      the file reads but does not hold the lines and numbers above

#include "records/memory_pressure_level.hpp"

#include <string>
#include <string_view>

namespace pv {

struct MemoryPressureReader {
    static constexpr double criticalFullAvg10 = 5;
    static constexpr double criticalSomeAvg10 = 40;
    static constexpr double warningSomeAvg10 = 10;

    // The level of procRoot/pressure/memory.
    static MemoryPressureLevel read(const std::string& procRoot = "/proc");

    // The level of the file's text (never unavailable).
    static MemoryPressureLevel level(std::string_view text);
};

} // namespace pv
