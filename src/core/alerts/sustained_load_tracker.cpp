/*
 * Raises whole-machine processor and memory alerts from two runs of consecutive readings. Each
 * pass finds the leading workload per resource, extends or clears the run, and alerts once the run
 * is long enough and its kind is not cooling down. A run holds only readings that counted, so its
 * first date is the start of the load. The leader's key is stored with each reading, which later
 * decides whether the alert can name a cause. An alert empties its run and records its date for
 * the cooldown.
 */
#include "alerts/sustained_load_tracker.hpp"

#include "alerts/load_contributors.hpp"

#include <cmath>
#include <cstddef>

namespace pv {
namespace {

// The workload with the largest value; the earlier one wins a tie, so the same pass names the same leader.
template <class Value>
const LoadContributor* largest(const std::vector<LoadContributor>& contributors, Value value) {
    // Gives null for an empty list. Otherwise the pointer refers into the list and must not
    // outlive it.
    const LoadContributor* best = nullptr;
    for (const LoadContributor& c : contributors)
        if (best == nullptr || value(c) > value(*best)) best = &c;
    return best;
}

// Without a leader nothing is muted, so a load that has no clear cause still counts.
bool isMuted(const IgnoredKeys& ignored, const LoadContributor* leader) {
    return leader != nullptr && ignored.contains(leader->ignoreKey());
}

} // namespace

void SustainedLoadTracker::reset() {
    cpuRun_.clear();
    memoryRun_.clear();
}

bool SustainedLoadTracker::coolingDown(LoadAlert::Kind kind, Date date) const {
    const auto it = lastAlerts_.find(kind);
    // A remembered date after this snapshot means the clock went back; it holds nothing back.
    return it != lastAlerts_.end() && date >= it->second && date.since(it->second) < policy.cooldown;
}

// The named workload must also lead the newest reading. Readings without a leader count against
// it. The integer test avoids rounding: 4 of 5 gives 20 against 20 and passes, 7 of 9 gives 35
// against 36 and fails.
bool SustainedLoadTracker::consistent(const std::string& leader, const Run& run) {
    if (run.empty() || run.back().leader != leader) return false;
    std::size_t led = 0;
    for (const Reading& reading : run)
        if (reading.leader == leader) ++led;
    return led * 5 >= run.size() * 4; // led at least 80 % of the run
}

// Keeps a run unbroken: a reading that does not count empties it, while a break in time empties it
// and makes this reading the first of a new one. The key is copied as text because the leader
// points into a list that belongs to this pass.
void SustainedLoadTracker::extend(Run& run, bool counts, Date date, const LoadContributor* leader) const {
    if (!counts) {
        run.clear();
        return;
    }
    // Time standing still, going back or jumping past the largest gap starts the run again.
    if (!run.empty() && (date <= run.back().date || date.since(run.back().date) > policy.maximumGap))
        run.clear();
    run.push_back(Reading{date, leader ? std::optional<std::string>(leader->ignoreKey()) : std::nullopt});
}

std::vector<LoadAlert> SustainedLoadTracker::observeAll(const LiveSnapshot& snapshot, int coreCount,
                                                        const IgnoredKeys& ignored) {
    // Checked here too, so an unusable snapshot is turned away before its processes are grouped.
    if (!std::isfinite(snapshot.date().secondsSinceReference) || coreCount < 1) {
        reset();
        return {};
    }
    return observeAll(snapshot, coreCount, ignored, LoadContributors::group(snapshot.sharedProcesses()));
}

std::vector<LoadAlert> SustainedLoadTracker::observeAll(const LiveSnapshot& snapshot, int coreCount,
                                                        const IgnoredKeys& ignored,
                                                        const std::vector<LoadContributor>& contributors) {
    const Date date = snapshot.date();
    if (!std::isfinite(date.secondsSinceReference) || coreCount < 1) {
        reset();
        return {};
    }

    // Processor: the machine's reading, when it is a plausible number of cores.
    std::optional<double> usedCores = snapshot.system().usedCPUCores;
    // An implausible reading becomes a missing one, which cannot count as high and is also what a
    // memory alert then carries.
    if (usedCores && (!std::isfinite(*usedCores) || *usedCores < 0)) usedCores.reset();
    // The limit scales with the machine: at a fraction of 0.75, 8 cores need 6 in use.
    const bool cpuHigh = usedCores && *usedCores >= coreCount * policy.cpuFraction;
    const LoadContributor* cpuLeader = largest(contributors, [](const auto& c) { return c.cpuCores(); });
    // The zero test comes first to keep the division valid. With 8 cores in use, a leader using 2
    // has a share of 0.25 and is dropped if the minimum is higher. This happens before the mute
    // check, so a muted workload silences the alert only when it holds that share.
    if (!usedCores || *usedCores <= 0 || (cpuLeader && cpuLeader->cpuCores() / *usedCores < policy.minimumShare))
        cpuLeader = nullptr;
    // A muted leader clears the run, so the time spent under it does not count later.
    extend(cpuRun_, cpuHigh && !isMuted(ignored, cpuLeader), date, cpuLeader);

    // Memory: the kernel's pressure level; the leader's share is of the grouped workloads' resident memory.
    const bool memoryHigh = snapshot.pressure() == MemoryPressureLevel::warning ||
                            snapshot.pressure() == MemoryPressureLevel::critical;
    const LoadContributor* memoryLeader = largest(contributors, [](const auto& c) { return c.memoryBytes(); });
    double memoryTotal = 0;
    for (const LoadContributor& c : contributors)
        memoryTotal += static_cast<double>(c.memoryBytes());
    // Also covers an empty list and workloads that all report zero bytes, where no share can be
    // computed.
    if (memoryTotal <= 0 ||
        (memoryLeader && static_cast<double>(memoryLeader->memoryBytes()) / memoryTotal < policy.minimumShare))
        memoryLeader = nullptr;
    extend(memoryRun_, memoryHigh && !isMuted(ignored, memoryLeader), date, memoryLeader);

    std::vector<LoadAlert> alerts;
    // The run is held by reference so that clearing it below empties the member itself. The
    // array's order puts the processor alert before the memory one.
    const struct {
        LoadAlert::Kind kind;
        Run& run;
        double seconds;
        const LoadContributor* leader;
    } checks[] = {
        {LoadAlert::Kind::cpu, cpuRun_, policy.cpuSeconds, cpuLeader},
        {LoadAlert::Kind::memory, memoryRun_, policy.memorySeconds, memoryLeader},
    };
    for (const auto& check : checks) {
        // While a kind cools down its run keeps growing, so a load that is still there is reported again
        // in the first pass after the cooldown.
        if (coolingDown(check.kind, date)) continue;
        if (check.run.empty() || date.since(check.run.front().date) < check.seconds) continue;
        // Stays empty when no workload led consistently; the alert is still raised, but names no
        // cause.
        std::optional<LoadContributor> contributor;
        if (check.leader != nullptr && consistent(check.leader->ignoreKey(), check.run)) {
            if (ignored.contains(check.leader->ignoreKey())) continue;
            contributor = check.leader->detached();
        }
        // Read before the run is cleared, since the start exists only in its first reading.
        const Date since = check.run.front().date;
        lastAlerts_[check.kind] = date;
        check.run.clear();
        alerts.emplace_back(check.kind, since, date, usedCores, coreCount, snapshot.pressure(),
                            std::move(contributor));
    }
    return alerts;
}

std::optional<LoadAlert> SustainedLoadTracker::observe(const LiveSnapshot& snapshot, int coreCount,
                                                       const IgnoredKeys& ignored) {
    // If both kinds are due, the processor alert is returned, and the memory run and cooldown have
    // been updated as well.
    auto alerts = observeAll(snapshot, coreCount, ignored);
    if (alerts.empty()) return std::nullopt;
    return std::move(alerts.front());
}

std::optional<LoadAlert> SustainedLoadTracker::observe(const LiveSnapshot& snapshot, int coreCount,
                                                       const IgnoredKeys& ignored,
                                                       const std::vector<LoadContributor>& contributors) {
    auto alerts = observeAll(snapshot, coreCount, ignored, contributors);
    if (alerts.empty()) return std::nullopt;
    return std::move(alerts.front());
}

// Each kind is judged separately, so a cooling processor run does not hide an open memory run.
bool SustainedLoadTracker::needsCloserLook(Date at) const {
    return (!cpuRun_.empty() && !coolingDown(LoadAlert::Kind::cpu, at)) ||
           (!memoryRun_.empty() && !coolingDown(LoadAlert::Kind::memory, at));
}

} // namespace pv
