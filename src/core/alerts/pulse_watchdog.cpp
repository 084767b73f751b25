/*
 * Turns dated snapshots into per-workload, thermal and fan alerts, and puts the whole-machine
 * alerts of the sustained-load tracker in front of them. A pass in observe checks that time
 * continues, expires cooldowns, groups processes into workloads, picks candidates and then opens,
 * feeds or closes one window per key. A limit, thermal or fan window is erased as soon as its
 * condition fails, so its age is the length of an unbroken condition. Raising an alert replaces
 * the window with a cooldown entry. The pass counter stamps the windows looked at, and the sweep
 * after the checks drops the rest.
 */
#include "alerts/pulse_watchdog.hpp"

#include "alerts/load_alert_texts.hpp"
#include "alerts/load_contributors.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace pv {
namespace {

using Kind = LoadAlert::Kind;

// The first `count` positions by `value`, largest first; a tie keeps the earlier workload, as a stable sort
// over the grouping's order would.
template <class Value>
void markLargest(const std::vector<LoadContributor>& workloads, std::size_t count, Value value,
                 std::vector<bool>& chosen) {
    std::vector<std::size_t> order(workloads.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // partial_sort needs its middle inside the range, so a count of 64 over 10 workloads sorts
    // just the 10.
    const std::size_t taken = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(taken), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          const auto va = value(workloads[a]), vb = value(workloads[b]);
                          return va != vb ? va > vb : a < b;
                      });
    // Flags are only ever set here, so repeated calls build a union and a workload leading in both
    // rankings is still one candidate.
    for (std::size_t i = 0; i < taken; ++i)
        chosen[order[i]] = true;
}

} // namespace

std::size_t PulseWatchdog::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t h = std::hash<int>{}(static_cast<int>(key.kind));
    // Mixing the owner into the kind's hash spreads one process's windows over the table. Heat and
    // fan keys have no owner and differ by kind alone.
    if (key.owner) h ^= std::hash<ProcessIdentity>{}(*key.owner) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// loadPolicy is declared before load_, so it already holds its defaults when the tracker is built
// from it. That declaration order has to stay.
PulseWatchdog::PulseWatchdog() : load_(loadPolicy) {}

// Used both for an unusable snapshot and for a break in time. With lastDate_ empty, the next
// snapshot is accepted whatever its date.
void PulseWatchdog::reset() {
    windows_.clear();
    load_.reset();
    lastDate_.reset();
    needsCloserLook_ = false;
}

std::size_t PulseWatchdog::largestGrowthHistory() const {
    std::size_t largest = 0;
    for (const auto& [key, window] : windows_)
        largest = std::max(largest, window.memory.size());
    return largest;
}

// Runs before the checks of a pass because coolingDown only tests membership and looks at no
// dates. The cooldown is read from the policy each time, so a changed setting also applies to
// entries already held. With 900 seconds, an entry dated 100 still holds at 999 and is gone at
// 1000; with 0 every entry goes.
void PulseWatchdog::expireCooldowns(Date date) {
    const double cooldown = std::max(policy.cooldown, 0.0);
    const auto expired = [&](const std::pair<Key, Date>& entry) {
        const double age = date.since(entry.second);
        return !(age >= 0 && age < cooldown);
    };
    // A clock that went back leaves entries dated after this pass; they are the newest, at the back.
    while (!cooldownOrder_.empty() && date < cooldownOrder_.back().second) {
        cooldowns_.erase(cooldownOrder_.back().first);
        cooldownOrder_.pop_back();
    }
    while (!cooldownOrder_.empty() && expired(cooldownOrder_.front())) {
        cooldowns_.erase(cooldownOrder_.front().first);
        cooldownOrder_.pop_front();
    }
}

// Callers test coolingDown first, so a key has at most one entry in the order. With two, the older
// one's expiry would erase the key from the set while the newer one still stood.
void PulseWatchdog::startCooldown(const Key& key, Date date) {
    cooldowns_.insert(key);
    cooldownOrder_.emplace_back(key, date);
}

// Runs at the end of a pass, so the bound may be exceeded while alerts are raised. With 1030
// entries the 6 oldest go, and those keys may alert again before their cooldown is over.
void PulseWatchdog::boundCooldowns() {
    // The oldest go first; entries of one pass keep the order in which they were raised.
    while (cooldownOrder_.size() > maxCooldowns) {
        cooldowns_.erase(cooldownOrder_.front().first);
        cooldownOrder_.pop_front();
    }
}

// Returns one flag per position in the list. Up to 128 custom, 64 busiest by processor and 64 by
// memory make the limit of 256, fewer when they overlap. Muting is not looked at here, so a muted
// workload still takes up a place.
std::vector<bool> PulseWatchdog::candidates(const std::vector<LoadContributor>& workloads) const {
    std::vector<bool> chosen(workloads.size(), false);
    if (!policy.limits.empty()) {
        std::vector<std::size_t> custom;
        for (std::size_t i = 0; i < workloads.size(); ++i)
            if (policy.limits.contains(workloads[i].ignoreKey())) custom.push_back(i);
        // Choosing by lowest pid does not depend on load. Past the limit of 128, a choice by load
        // could change from pass to pass, and a workload that drops out loses its windows.
        std::stable_sort(custom.begin(), custom.end(), [&](std::size_t a, std::size_t b) {
            return workloads[a].owner().id().pid < workloads[b].owner().id().pid;
        });
        for (std::size_t i = 0; i < std::min(custom.size(), maxCustomCandidates); ++i)
            chosen[custom[i]] = true;
    }
    markLargest(workloads, maxBusiestCandidates, [](const LoadContributor& w) { return w.cpuCores(); }, chosen);
    markLargest(workloads, maxBusiestCandidates, [](const LoadContributor& w) { return w.memoryBytes(); },
                chosen);
    return chosen;
}

// A new window starts with 0 samples because the caller counts the current one, while an existing
// window keeps its start. The reference survives later insertions into the map, but not the
// erasing of this key.
PulseWatchdog::Window& PulseWatchdog::window(const Key& key, Date date, uint64_t bytes) {
    auto [it, opened] = windows_.try_emplace(key);
    if (opened) it->second = Window{date, date, 0, bytes, bytes, {}, {}, 0};
    it->second.examinedPass = pass_;
    return it->second;
}

std::vector<LoadAlert> PulseWatchdog::observe(const LiveSnapshot& snapshot, int coreCount,
                                              const IgnoredKeys& ignored) {
    const Date date = snapshot.date();
    ++pass_;
    // Without a finite date or a core count nothing can be timed. The return comes before
    // lastDate_ is stored, so the bad date is never compared with the next one.
    if (!std::isfinite(date.secondsSinceReference) || coreCount < 1) {
        reset();
        return {};
    }
    // A snapshot that does not continue the previous one in time starts every window again.
    if (lastDate_ && (date <= *lastDate_ || date.since(*lastDate_) > policy.maximumGap)) reset();
    lastDate_ = date;
    expireCooldowns(date);

    // Grouped once and handed to the tracker too, so both judge the same workloads.
    const std::vector<LoadContributor> workloads = LoadContributors::group(snapshot.sharedProcesses());
    load_.policy = loadPolicy;
    std::vector<LoadAlert> alerts = load_.observeAll(snapshot, coreCount, ignored, workloads);

    const std::vector<bool> chosen = candidates(workloads);
    // A muted workload is skipped and its windows go unstamped, so they are swept below and
    // unmuting starts its timing from zero.
    for (std::size_t i = 0; i < workloads.size(); ++i)
        if (chosen[i] && !ignored.contains(workloads[i].ignoreKey()))
            watchWorkload(workloads[i], snapshot, coreCount, alerts);
    watchHeat(snapshot, coreCount, workloads, alerts);

    // Windows nobody looked at belong to workloads that ended, were muted, left the candidates, or whose
    // check was switched off.
    std::erase_if(windows_, [&](const auto& entry) { return entry.second.examinedPass != pass_; });

    // Growth windows exist for every watched workload, so only the other kinds count as building up.
    needsCloserLook_ = load_.needsCloserLook(date) ||
                       std::any_of(windows_.begin(), windows_.end(), [&](const auto& entry) {
                           return entry.first.kind != Kind::memoryGrowth && !coolingDown(entry.first);
                       });
    // Comes after needsCloserLook_ is set, so a key dropped here still counted as cooling down in
    // this pass.
    boundCooldowns();
    return alerts;
}

void PulseWatchdog::watchWorkload(const LoadContributor& workload, const LiveSnapshot& snapshot, int coreCount,
                                  std::vector<LoadAlert>& alerts) {
    const Date date = snapshot.date();
    // Limits are found by ignore key, but windows are kept by owner identity, so workloads sharing
    // an ignore key are timed separately. A custom entry replaces both limits together.
    const auto limit = policy.limits.find(workload.ignoreKey());
    const bool customLimited = limit != policy.limits.end();
    const int64_t cpuPercent = customLimited ? limit->second.cpuPercent : policy.processCPUPercent;
    const int64_t memoryGB = customLimited ? limit->second.memoryGB : policy.memoryGB;
    const double cpuLimit = WatchdogPolicy::cpuLimitCores(cpuPercent);
    const uint64_t memoryLimit = WatchdogPolicy::memoryLimitBytes(memoryGB);
    const uint64_t bytes = workload.memoryBytes();

    for (const Kind kind : {Kind::processCPU, Kind::largeMemory, Kind::memoryGrowth}) {
        // A custom limit turns on its own two checks; growth always follows the chosen kinds.
        const bool enabled = policy.kinds.contains(kind) || (customLimited && kind != Kind::memoryGrowth);
        if (!enabled) continue;
        const Key key{kind, workload.owner().id()};
        // Growth has no threshold at this point, so holds stays true and its window is fed in
        // every pass.
        bool holds = true;
        double required = policy.processSeconds;
        if (kind == Kind::processCPU) holds = workload.cpuCores() >= cpuLimit;
        if (kind == Kind::largeMemory) holds = bytes >= memoryLimit;
        if (kind == Kind::memoryGrowth) required = policy.growthSeconds;
        // A single reading below the limit ends the window; nothing is averaged.
        if (!holds) {
            windows_.erase(key);
            continue;
        }

        // Must be read before window() creates the entry. A new window has no members yet and
        // would look like a change of membership.
        const bool existed = windows_.contains(key);
        // The restart below replaces the whole struct, so it has to carry pass_ itself or the
        // sweep in observe would drop the window. A fall from 1000 bytes to 499 restarts it, a
        // fall to 500 does not.
        Window& w = window(key, date, bytes);
        // A large drop or a member process starting or ending makes earlier growth meaningless.
        if (kind == Kind::memoryGrowth && existed &&
            (bytes < w.lastBytes / 2 || workload.memberIdentities() != w.members))
            w = Window{date, date, 0, bytes, bytes, {}, {}, pass_};
        w.last = date;
        w.samples += 1;
        w.lastBytes = bytes;

        if (kind == Kind::memoryGrowth) {
            w.members = workload.memberIdentities();
            // Keeps one gap more than the growth length, 365 seconds by default. Points are at
            // most one gap apart, so a point at least 300 seconds old can stay available as the
            // baseline.
            const double keep = std::max(policy.growthSeconds, 60.0) + policy.maximumGap;
            // The binary search relies on rising dates, which observe ensures by resetting
            // whenever time fails to advance.
            const auto fresh = std::partition_point(w.memory.begin(), w.memory.end(), [&](const MemoryPoint& p) {
                return date.since(p.date) > keep;
            });
            w.memory.erase(w.memory.begin(), fresh);
            w.memory.push_back(MemoryPoint{date, bytes});
            while (w.memory.size() > maxGrowthPoints)
                w.memory.pop_front();
            // Growth is measured from the newest point at least the window's length ago, else the oldest.
            const Date cutoff = date.adding(-policy.growthSeconds);
            // Finds the first point newer than the cutoff, so the one before it is the baseline.
            // At 360 with a length of 300 the cutoff is 60, and a point dated exactly 60 is used.
            // The deque cannot be empty because the current point was just added.
            const auto after = std::partition_point(w.memory.begin(), w.memory.end(),
                                                    [&](const MemoryPoint& p) { return p.date <= cutoff; });
            const MemoryPoint* baseline = after == w.memory.begin() ? &w.memory.front() : &*std::prev(after);
            // The start slides forward with the baseline, so for growth it is not the time the
            // window was opened.
            w.since = baseline->date;
            w.initialBytes = baseline->bytes;
        }

        // Three samples are needed as well as the time, so two snapshots far apart cannot raise an
        // alert.
        bool due = w.samples >= 3 && date.since(w.since) >= required;
        // The first comparison protects the unsigned subtraction from wrapping. With a 512 MiB
        // minimum, 1 GiB to 1.5 GiB passes both tests, while 2 GiB to 2.6 GiB grows enough but
        // stays below 1.5 times.
        if (due && kind == Kind::memoryGrowth)
            due = bytes > w.initialBytes && bytes - w.initialBytes >= policy.growthLimitBytes() &&
                  static_cast<double>(bytes) >= 1.5 * static_cast<double>(w.initialBytes);
        // A due window that is cooling down stays, so the alert follows once the cooldown has passed.
        if (!due || coolingDown(key)) continue;

        std::string detail;
        if (kind == Kind::processCPU)
            detail = alert_texts::processCPU(workload.cpuCores(), cpuLimit, workload.owner().name());
        else if (kind == Kind::largeMemory)
            detail = alert_texts::largeMemory(memoryGB, enumText(snapshot.pressure()));
        else
            detail = alert_texts::memoryGrowth(w.initialBytes, bytes);
        alerts.emplace_back(kind, w.since, date, snapshot.system().usedCPUCores, coreCount, snapshot.pressure(),
                            workload.detached(), std::move(detail));
        startCooldown(key, date);
        // The reference w is dead from here on, so the alert above had to read since first. If the
        // condition goes on, the next pass opens a new window that ages during the cooldown.
        windows_.erase(key);
    }
}

// Each kind has one machine-wide window. The workloads only feed the alert's text, and mutes play
// no part.
void PulseWatchdog::watchHeat(const LiveSnapshot& snapshot, int coreCount,
                              const std::vector<LoadContributor>& workloads, std::vector<LoadAlert>& alerts) {
    const Date date = snapshot.date();
    for (const Kind kind : {Kind::thermal, Kind::fans}) {
        if (!policy.kinds.contains(kind)) continue;
        const Key key{kind, std::nullopt};
        std::vector<FanEvidence> highFans;
        bool holds = false;
        double required = policy.thermalSeconds;
        if (kind == Kind::thermal) {
            const ThermalCondition state = snapshot.system().thermal;
            holds = state == ThermalCondition::serious || state == ThermalCondition::critical;
        } else {
            required = policy.fanSeconds;
            const auto& hardware = snapshot.hardware();
            // Missing hardware or fan data leaves the list empty, which closes the window just as
            // slow fans do. A fan without a known fraction is skipped.
            if (hardware && hardware->fans)
                for (const FanEvidence& fan : *hardware->fans)
                    if (const auto fraction = fan.fractionOfMaximum();
                        fraction && *fraction >= static_cast<double>(policy.fanPercent) / 100.0)
                        highFans.push_back(fan);
            // One high fan is enough, and it need not be the same fan in each pass.
            holds = !highFans.empty();
        }
        if (!holds) {
            windows_.erase(key);
            continue;
        }
        Window& w = window(key, date, 0);
        w.last = date;
        w.samples += 1;
        const bool due = w.samples >= 3 && date.since(w.since) >= required;
        if (!due || coolingDown(key)) continue;

        // The fan headline gets the fans that are high in this pass, not all those seen during the
        // window.
        const std::string headline = kind == Kind::thermal ? alert_texts::thermalHeadline(snapshot.system().thermal)
                                                           : alert_texts::fanHeadline(highFans);
        alerts.emplace_back(kind, w.since, date, snapshot.system().usedCPUCores, coreCount, snapshot.pressure(),
                            std::nullopt, alert_texts::heatDetail(headline, workloads));
        startCooldown(key, date);
        windows_.erase(key);
    }
}

} // namespace pv
