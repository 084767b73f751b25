/*
 * Turns short, editable process descriptions into the LiveSnapshot that a test hands to the code
 * it checks, so a test sets just the fields it cares about and leaves the rest at their defaults.
 */
#pragma once

#include "process/live_process.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pv::test {

// One sampled process with the fields the evidence builder reads.
struct Proc {
    std::int32_t pid = 100;
    std::int32_t parent = 1;
    std::uint64_t started = 1'000'000;
    std::uint32_t uid = 501;
    std::string name = "tool";
    std::string executable = "/usr/bin/tool";
    std::string directory{};
    std::optional<double> cpu{};
    std::uint64_t memory = 0;
    std::optional<std::uint64_t> footprint{};
    std::optional<std::uint64_t> read{};
    std::optional<std::uint64_t> written{};

    // The pid and the start time together make the identity, so changing only started describes a
    // different process under a reused pid.
    LiveProcess build() const {
        return LiveProcess(ProcessIdentity{pid, started}, parent, uid, name, executable, directory, cpu,
                           memory, false, false, {}, false, footprint, read, written);
    }
};

inline LiveSnapshot snapshotOf(const std::vector<Proc>& procs, SystemSample system = {},
                               std::optional<HardwareEvidence> hardware = std::nullopt) {
    std::vector<LiveProcess> processes;
    for (const auto& p : procs)
        processes.push_back(p.build());
    // The snapshot takes its time from the system sample, so a test that needs a certain time sets
    // system.timestamp.
    return LiveSnapshot(system.timestamp, std::move(processes), std::move(system),
                        MemoryPressureLevel::normal, std::nullopt, 0, LiveSnapshot::distantPast, 0.25,
                        std::move(hardware));
}

} // namespace pv::test
