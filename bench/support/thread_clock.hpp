#pragma once

// The calling thread's processor time. On a shared, loaded machine the wall clock mostly measures the other
// processes; this counts only the work the thread itself did.

#include <time.h>

namespace pv::bench {

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double threadMillis() {
    return threadSeconds() * 1e3;
}

inline double threadMicros() {
    return threadSeconds() * 1e6;
}

} // namespace pv::bench
