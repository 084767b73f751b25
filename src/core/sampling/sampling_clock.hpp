#pragma once

// The two clocks of the samplers: the wall-clock date of a pass, and the system uptime that processor-use
// intervals are measured on.

#include "common/date.hpp"

#include <functional>

namespace pv {

struct SamplingClock {
    // Seconds since boot while the system was awake (CLOCK_MONOTONIC): processes gather no processor time
    // while the machine sleeps, so a rate measured across a sleep must not count the sleep either.
    static double systemUptime();

    std::function<Date()> now = Date::now;
    std::function<double()> uptime = systemUptime;
};

} // namespace pv
