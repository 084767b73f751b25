#pragma once

#include "alerts/load_alert.hpp"
#include "alerts/load_contributor.hpp"
#include "common/date.hpp"
#include "sampling/live_snapshot.hpp"

#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace pv {

// The ignore keys of the workloads the user muted.
using IgnoredKeys = std::unordered_set<std::string>;

// Decides when the whole machine has been busy, or short of memory, for long enough to tell the user, and
// whether one workload can honestly be named as the cause. It keeps no clock: all time comes from the
// snapshots' dates. A plain value; its owner calls it from one thread at a time.
class SustainedLoadTracker {
public:
    explicit SustainedLoadTracker(LoadAlertPolicy policy = {}) : policy(policy) {}

    // Thresholds and durations; the owner may replace them before any pass.
    LoadAlertPolicy policy;

    // Empties both runs. The dates of past alerts stay, so a reset never shortens a cooldown.
    void reset();

    // One pass: new `cpu` and `memory` alerts, in that order (none, one or both). Without a workload list
    // the tracker groups the snapshot's processes itself.
    std::vector<LoadAlert> observeAll(const LiveSnapshot& snapshot, int coreCount, const IgnoredKeys& ignored);
    std::vector<LoadAlert> observeAll(const LiveSnapshot& snapshot, int coreCount, const IgnoredKeys& ignored,
                                      const std::vector<LoadContributor>& contributors);

    // The same pass, giving only its first alert.
    std::optional<LoadAlert> observe(const LiveSnapshot& snapshot, int coreCount, const IgnoredKeys& ignored);
    std::optional<LoadAlert> observe(const LiveSnapshot& snapshot, int coreCount, const IgnoredKeys& ignored,
                                     const std::vector<LoadContributor>& contributors);

    // Whether a run is open for a kind that is not cooling down at `date`, so sampling closer is worth it.
    bool needsCloserLook(Date at) const;

private:
    struct Reading {
        Date date;
        std::optional<std::string> leader; // ignore key of the workload that held the minimum share
    };
    using Run = std::vector<Reading>;

    static bool consistent(const std::string& leader, const Run& run);
    void extend(Run& run, bool counts, Date date, const LoadContributor* leader) const;
    bool coolingDown(LoadAlert::Kind kind, Date date) const;

    Run cpuRun_;
    Run memoryRun_;
    std::map<LoadAlert::Kind, Date> lastAlerts_;
};

} // namespace pv
