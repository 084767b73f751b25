/*
 * Builds the load in two steps: machine() makes one fixed process list, and snapshotAt() stamps a
 * list with a time and adds constant system and fan readings. Nothing is random, so passing the
 * same list with growing seconds gives a load that holds steady while only the date moves.
 */
#pragma once

// A machine for the load-alert benchmarks: 5,000 processes in 1,500 workloads with varied readings, and
// its snapshot at a given second.

#include "process/live_process.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pv::bench {

// The pid also fills the second part of the identity, so a process keeps one identity across
// snapshots as long as its pid is unique in the list.
inline pv::LiveProcess process(int32_t pid, int32_t parent, const std::string& name, const std::string& executable,
                               double cpu, uint64_t memory) {
    return pv::LiveProcess(pv::ProcessIdentity{pid, static_cast<uint64_t>(pid)}, parent, 1000, name, executable,
                           "/home/someone", cpu, memory, false, false, {}, false, std::nullopt, std::nullopt,
                           std::nullopt);
}

// 1,200 lone processes, 250 applications of 12 processes (a main process and its helpers, two levels deep)
// and 50 coding-agent sessions of 16 processes: 5,000 processes, 1,500 workloads, with varied readings.
inline std::vector<pv::LiveProcess> machine() {
    std::vector<pv::LiveProcess> out;
    out.push_back(process(1, 0, "systemd", "/usr/lib/systemd/systemd", 0.1, 12 << 20));
    // This one counter runs through all three groups, which keeps pids unique: daemons take 2 to
    // 1200, applications 1201 to 4200, agent sessions 4201 to 5000.
    int32_t pid = 2;
    for (int i = 0; i < 1199; ++i, ++pid)
        out.push_back(process(pid, 1, "daemon" + std::to_string(i), "/usr/libexec/daemon" + std::to_string(i),
                              (i % 13) * 3.0, static_cast<uint64_t>(20 + i % 300) << 20));
    for (int app = 0; app < 250; ++app) {
        const std::string bundle = "/opt/App" + std::to_string(app) + ".app";
        const int32_t main = pid++;
        out.push_back(process(main, 1, "App", bundle + "/Contents/MacOS/App", (app % 11) * 9.0,
                              static_cast<uint64_t>(200 + app) << 20));
        // Helpers 0 to 4 hang off the main process, later ones off the helper five pids back. With
        // main 1201, helper 10 is pid 1212, under 1207, under 1202, under 1201.
        for (int h = 0; h < 11; ++h, ++pid)
            out.push_back(process(pid, h < 5 ? main : pid - 5, "Helper",
                                  bundle + "/Contents/Frameworks/Helper.app/Contents/MacOS/Helper", h * 1.5,
                                  static_cast<uint64_t>(50 + h) << 20));
    }
    for (int agent = 0; agent < 50; ++agent) {
        const int32_t shell = pid++;
        out.push_back(process(shell, 1, "claude", "/usr/bin/claude", 12.0, 300 << 20));
        // The first three children start chains of five: in the first session 4216 leads through
        // 4213, 4210, 4207 and 4204 to shell 4201.
        for (int t = 0; t < 15; ++t, ++pid)
            out.push_back(process(pid, t < 3 ? shell : pid - 3, "node", "/usr/bin/node", t * 4.0, 80 << 20));
    }
    return out;
}

// `seconds` is an offset from a fixed base date, so equal offsets give equal times in each run.
inline pv::LiveSnapshot snapshotAt(double seconds, const std::vector<pv::LiveProcess>& processes) {
    pv::SystemSample system;
    system.usedCPUCores = 6.5;
    system.thermal = pv::ThermalCondition::fair;
    pv::HardwareEvidence hardware;
    hardware.fans = std::vector<pv::FanEvidence>{{"Fan 1", 3000, 6000}, {"Fan 2", 3100, 6000}};
    return pv::LiveSnapshot(pv::Date{800'000'000 + seconds}, processes, system,
                            pv::MemoryPressureLevel::warning, std::nullopt, 0, pv::LiveSnapshot::distantPast,
                            0.2, hardware);
}

} // namespace pv::bench
