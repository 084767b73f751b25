#pragma once

// Scripted processes and snapshots for the live model's tests.

#include "process/live_process.hpp"
#include "sampling/live_snapshot.hpp"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace pv::test {

inline LiveProcess liveProcess(int32_t pid, std::optional<double> cpu = std::nullopt,
                               std::vector<ListeningPort> ports = {}, std::string name = "worker",
                               uint64_t started = 0) {
    if (started == 0) started = 1'700'000'000'000'000ULL + static_cast<uint64_t>(pid);
    return LiveProcess(ProcessIdentity{pid, started}, 1, getuid(),
                       name, "/usr/bin/" + name, "/home/user", cpu, 1 << 20, false, false, std::move(ports),
                       false, std::nullopt, std::nullopt, std::nullopt);
}

inline ListeningPort tcpPort(uint16_t port) {
    return ListeningPort{port, std::string(ListeningPort::tcp), "127.0.0.1", true};
}

inline LiveSnapshot liveSnapshot(std::vector<LiveProcess> processes,
                                 std::optional<double> headroomRatio = std::nullopt, Date date = Date{8e8}) {
    SystemSample system;
    system.memoryHeadroomRatio = headroomRatio;
    return LiveSnapshot(date, std::move(processes), std::move(system), std::string(LiveSnapshot::pressureNormal),
                        std::nullopt, 0, LiveSnapshot::distantPast, 0.05, std::nullopt);
}

} // namespace pv::test
