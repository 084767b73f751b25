/*
 * Builds processes and snapshots from plain values, without reading the system's process list.
 * liveProcess() and liveSnapshot() serve tests that care about a few values, while Proc names each
 * field it sets and goes through build() into snapshotAt(). Both routes fix the start time unless
 * told otherwise, so a process built again with the same pid keeps its identity from one snapshot
 * to the next.
 */
#pragma once

// Scripted processes and snapshots for the live model's tests, the live pages and the agent sessions: every
// field a row, a group, a text or a session test reads, with neutral defaults.

#include "common/date.hpp"
#include "process/listening_port.hpp"
#include "process/live_process.hpp"
#include "sampling/live_snapshot.hpp"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pv::test {

inline LiveProcess liveProcess(int32_t pid, std::optional<double> cpu = std::nullopt,
                               std::vector<ListeningPort> ports = {}, std::string name = "worker",
                               uint64_t started = 0) {
    // Zero means "derive it from the pid": pid 42 starts at 1'700'000'000'000'042. Different pids
    // thus get different start times, and a literal start of 0 cannot be requested.
    if (started == 0) started = 1'700'000'000'000'000ULL + static_cast<uint64_t>(pid);
    return LiveProcess(ProcessIdentity{pid, started}, 1, getuid(),
                       name, "/usr/bin/" + name, "/home/user", cpu, 1 << 20, false, false, std::move(ports),
                       false, std::nullopt, std::nullopt, std::nullopt);
}

inline LiveSnapshot liveSnapshot(std::vector<LiveProcess> processes,
                                 std::optional<double> headroomRatio = std::nullopt, Date date = Date{8e8}) {
    // Only the headroom ratio is set; the rest of the sample keeps its defaults.
    SystemSample system;
    system.memoryHeadroomRatio = headroomRatio;
    return LiveSnapshot(date, std::move(processes), std::move(system), MemoryPressureLevel::normal,
                        std::nullopt, 0, LiveSnapshot::distantPast, 0.05, std::nullopt);
}

// The current user, and a user that is not the current one (root unless the tests run as root).
inline std::uint32_t me() {
    return static_cast<std::uint32_t>(getuid());
}
inline std::uint32_t someoneElse() {
    return getuid() == 0 ? 4242u : 0u;
}

inline ListeningPort tcp(std::uint16_t port, std::string address = "127.0.0.1") {
    const bool loopback = address == "127.0.0.1" || address == "::1";
    return ListeningPort{port, std::string(ListeningPort::tcp), std::move(address), loopback};
}

// Two entries left at their defaults share pid and start time, hence one identity; give each its
// own pid when they should be different processes.
struct Proc {
    std::int32_t pid = 100;
    std::int32_t parent = 1;
    std::uint64_t started = 1'700'000'000'000'000; // microseconds since 1970
    std::uint32_t uid = me();
    std::string name = "tool";
    std::string executable = "/usr/bin/tool";
    std::string directory{};
    std::optional<double> cpu{};
    std::uint64_t memory = 0;
    bool terminal = false;
    bool suspended = false;
    std::vector<ListeningPort> ports{};
    bool portsIncomplete = false;

    // Copies the fields, so the same Proc can be changed and built again for a later snapshot.
    LiveProcess build() const {
        return LiveProcess(ProcessIdentity{pid, started}, parent, uid, name, executable, directory, cpu, memory,
                           terminal, suspended, ports, portsIncomplete, std::nullopt, std::nullopt, std::nullopt);
    }
    ProcessIdentity id() const { return ProcessIdentity{pid, started}; }
};

// Keeps the order given and does not merge duplicates.
inline std::vector<LiveProcess> build(const std::vector<Proc>& procs) {
    std::vector<LiveProcess> out;
    for (const Proc& p : procs)
        out.push_back(p.build());
    return out;
}

inline LiveSnapshot snapshotAt(Date date, const std::vector<Proc>& procs, double scanSeconds = 0.05) {
    return LiveSnapshot(date, build(procs), SystemSample{}, MemoryPressureLevel::normal, std::nullopt, 0,
                        LiveSnapshot::distantPast, scanSeconds, std::nullopt);
}

} // namespace pv::test
