#pragma once

#include "alerts/load_alert.hpp"
#include "common/json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pv {

// A custom limit the user gave one workload, keyed in WatchdogPolicy::limits by the workload's ignore key.
struct WorkloadAlertLimit {
    // The workload's display name, kept with the limit.
    std::string name;
    // Processor limit in percent of one core; below 1 is used as 1.
    int64_t cpuPercent = 0;
    // Resident-memory limit in GiB; used clamped to 1...1024.
    int64_t memoryGB = 0;

    friend bool operator==(const WorkloadAlertLimit&, const WorkloadAlertLimit&) = default;

    // {"name", "cpuPercent", "memoryGB"}, all three required, the two limits whole numbers.
    Json toJson() const;
    static WorkloadAlertLimit fromJson(const Json& object);
};

// What the user can adjust about the per-workload, heat and fan alerts. Values are kept as entered; the
// watchdog clamps them where it uses them (see the accessors below).
struct WatchdogPolicy {
    // Kinds the watchdog checks. `cpu` and `memory` have no effect here: the whole-machine checks always run.
    std::set<LoadAlert::Kind> kinds{LoadAlert::Kind::processCPU, LoadAlert::Kind::memoryGrowth,
                                    LoadAlert::Kind::thermal, LoadAlert::Kind::fans};
    // A workload's processor limit in percent of one core.
    int64_t processCPUPercent = 80;
    // Seconds a workload must stay at or above its processor or memory limit.
    double processSeconds = 180;
    // A workload's resident-memory limit in GiB.
    int64_t memoryGB = 4;
    // Least resident-memory growth that counts, MiB.
    int64_t growthMB = 512;
    // Length of the growth window, seconds.
    double growthSeconds = 300;
    // Seconds a serious or critical thermal state must last.
    double thermalSeconds = 60;
    // Fan speed in percent of the fan's reported maximum that counts as high; used unclamped.
    int64_t fanPercent = 85;
    // Seconds a high fan speed must last.
    double fanSeconds = 120;
    // Seconds before the same alert (kind and workload) may come again; negative acts as 0.
    double cooldown = 900;
    // Largest gap in seconds between two observed snapshots; a longer one restarts every window.
    double maximumGap = 65;
    // Custom limits by ignore key.
    std::map<std::string, WorkloadAlertLimit> limits;

    friend bool operator==(const WatchdogPolicy&, const WatchdogPolicy&) = default;

    // A processor limit in percent as cores: max(percent, 1) / 100.
    static double cpuLimitCores(int64_t percent);
    // A memory limit in GiB as bytes, clamped to 1...1024 GiB.
    static uint64_t memoryLimitBytes(int64_t gigabytes);
    // The least growth that counts, bytes, clamped to 1...65536 MiB.
    uint64_t growthLimitBytes() const;

    // One object with all twelve members; "kinds" holds raw kind texts.
    Json toJson() const;
    // Every member required; an unknown kind, a wrong type or a fraction in an integer member fails the whole
    // document (JsonDecodeError). Repeated kinds collapse; unknown members are ignored.
    static WatchdogPolicy fromJson(const Json& object);

    // The document as the settings store keeps it.
    std::string document() const;
    // A stored document, or nothing when it cannot be read; the caller keeps the policy it had.
    static std::optional<WatchdogPolicy> fromDocument(std::string_view text);
};

} // namespace pv
