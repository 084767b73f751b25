/*
 * Reads the monotonic clock as fractional seconds: 5 s and 250,000,000 ns give 5.25.
 */
#include "sampling/sampling_clock.hpp"

#include <ctime>

namespace pv {

double SamplingClock::systemUptime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace pv
