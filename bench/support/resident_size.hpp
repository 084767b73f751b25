#pragma once

// This process's resident size, from /proc/self/statm.

#include <fstream>
#include <unistd.h>

namespace pv::bench {

inline double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace pv::bench
