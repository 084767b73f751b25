#pragma once

// Crafted processes and snapshots for the load-alert tests: only the fields the alerts read are set.

#include "alerts/load_contributors.hpp"
#include "common/date.hpp"
#include "process/live_process.hpp"
#include "records/machine_evidence.hpp"
#include "records/system_sample.hpp"
#include "sampling/live_snapshot.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pv::test {

inline constexpr uint64_t GiB = uint64_t{1} << 30;
inline constexpr uint64_t MiB = uint64_t{1} << 20;

// A process. `executable` decides the derived fields: a path inside "X.app" gives an application path, a
// program named "claude" or "codex" a coding-agent label.
struct Proc {
    int32_t pid = 100;
    int32_t parent = 1;
    uint64_t started = 0; // 0: the pid, so parents start before children
    std::string name = "tool";
    std::optional<std::string> executable{}; // none: "/usr/bin/" + name
    std::optional<double> cpu = 0.0; // percent of one core
    uint64_t memory = 0;
    uint32_t uid = 1000;
    // An application the desktop runs: the desktop id whose entry ("/apps/<id>.desktop") the process's app
    // unit (or Flatpak instance, with `flatpak`) names.
    std::optional<std::string> desktopApp{};
    bool flatpak = false;

    LiveProcess build() const {
        const ProcessIdentity id{pid, started == 0 ? static_cast<uint64_t>(pid) : started};
        const std::string program = executable ? *executable : "/usr/bin/" + name;
        if (!desktopApp)
            return LiveProcess(id, parent, uid, name, program, "", cpu, memory, false, false, {}, false,
                               std::nullopt, std::nullopt, std::nullopt);
        LiveProcess::Labels labels = LiveProcess::Labels::of(program, name);
        labels.appPath = "/apps/" + *desktopApp + ".desktop";
        labels.appName = *desktopApp;
        labels.appId = *desktopApp;
        labels.appSource = flatpak ? LiveProcess::AppSource::flatpak : LiveProcess::AppSource::unit;
        return LiveProcess(id, parent, uid, name, program, "", cpu, memory, false, false, {}, false, std::nullopt,
                           std::nullopt, std::nullopt, std::move(labels));
    }
};

inline std::vector<LiveProcess> build(const std::vector<Proc>& specs) {
    std::vector<LiveProcess> out;
    for (const Proc& spec : specs)
        out.push_back(spec.build());
    return out;
}

// A pass at `seconds` after a fixed reference date.
struct Snap {
    double seconds = 0;
    std::vector<Proc> processes{};
    std::optional<double> usedCores = 1.0;
    MemoryPressureLevel pressure = MemoryPressureLevel::normal;
    ThermalCondition thermal = ThermalCondition::nominal;
    std::optional<HardwareEvidence> hardware{};

    static constexpr double reference = 800'000'000;

    static Date at(double seconds) { return Date{reference + seconds}; }

    LiveSnapshot build() const {
        SystemSample system;
        system.timestamp = at(seconds);
        system.usedCPUCores = usedCores;
        system.thermal = thermal;
        return LiveSnapshot(at(seconds), test::build(processes), system, pressure, std::nullopt, 0,
                            LiveSnapshot::distantPast, 0.1, hardware);
    }
};

inline std::vector<int32_t> pids(const std::vector<LiveProcess>& list) {
    std::vector<int32_t> out;
    for (const LiveProcess& p : list)
        out.push_back(p.id().pid);
    return out;
}

inline std::vector<int32_t> pids(const LoadContributor::Members& members) {
    std::vector<int32_t> out;
    for (const ProcessIdentity& id : members)
        out.push_back(id.pid);
    return out;
}

inline const LoadContributor* findByOwner(const std::vector<LoadContributor>& list, int32_t ownerPid) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const LoadContributor& c) { return c.owner().id().pid == ownerPid; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace pv::test
