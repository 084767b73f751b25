#pragma once

#include "alerts/load_alert.hpp"
#include "alerts/load_contributor.hpp"
#include "alerts/sustained_load_tracker.hpp"
#include "alerts/watchdog_policy.hpp"
#include "common/date.hpp"
#include "process/process_identity.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pv {

// The single road from live snapshots to load alerts. Each pass checks that the snapshot continues the
// previous one in time, lets the sustained-load tracker judge the whole machine, keeps a sustained window
// per watched workload and problem (processor above its limit, resident memory above its limit, memory
// growth) plus the machine's heat and fan windows, and returns the alerts that became due. It never acts on
// a process, and keeps no clock: all time comes from the snapshots' dates.
//
// Its memory is bounded whatever runs: at most 256 workloads are examined per pass, each growth window keeps
// at most 512 points, and at most 1024 cooldown entries survive a pass. A plain value; its owner calls it
// from one thread at a time.
class PulseWatchdog {
public:
    static constexpr std::size_t maxCustomCandidates = 128;
    static constexpr std::size_t maxBusiestCandidates = 64; // by processor, and again by memory
    static constexpr std::size_t maxGrowthPoints = 512;
    static constexpr std::size_t maxCooldowns = 1024;

    PulseWatchdog();

    // Per-workload, heat and fan settings; the owner may replace them between passes.
    WatchdogPolicy policy;
    // Whole-machine settings, handed to the tracker at the start of every pass.
    LoadAlertPolicy loadPolicy;

    // Whether a sustained condition is building up (sampling closer is worth it); set by every pass.
    bool needsCloserLook() const { return needsCloserLook_; }

    // Forgets every open window and run and the last date. The memories of past alerts stay, so a reset
    // never lets an alert repeat early.
    void reset();

    // One pass over a snapshot with the machine's logical core count and the muted ignore keys: the new
    // alerts, whole-machine ones first, then per-workload, heat and fan ones in the order raised.
    std::vector<LoadAlert> observe(const LiveSnapshot& snapshot, int coreCount, const IgnoredKeys& ignored);

    // How many windows and cooldown entries are held, for checking the bounds.
    std::size_t openWindowCount() const { return windows_.size(); }
    std::size_t cooldownCount() const { return cooldownOrder_.size(); }
    std::size_t largestGrowthHistory() const;

private:
    struct Key {
        LoadAlert::Kind kind;
        std::optional<ProcessIdentity> owner; // none for the heat and fan keys
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct MemoryPoint {
        Date date;
        uint64_t bytes = 0;
    };
    struct Window {
        Date since;
        Date last;
        int64_t samples = 0;
        uint64_t initialBytes = 0;
        uint64_t lastBytes = 0;
        std::deque<MemoryPoint> memory;     // growth windows only, oldest first, dates rising
        LoadContributor::Members members;   // growth windows only
        uint64_t examinedPass = 0;          // the pass that last looked at this window
    };

    std::vector<bool> candidates(const std::vector<LoadContributor>& workloads) const;
    void watchWorkload(const LoadContributor& workload, const LiveSnapshot& snapshot, int coreCount,
                       std::vector<LoadAlert>& alerts);
    void watchHeat(const LiveSnapshot& snapshot, int coreCount, const std::vector<LoadContributor>& workloads,
                   std::vector<LoadAlert>& alerts);
    // Marks the key examined and returns its window, opened at `date` when there is none.
    Window& window(const Key& key, Date date, uint64_t bytes);
    bool coolingDown(const Key& key) const { return cooldowns_.contains(key); }
    void startCooldown(const Key& key, Date date);
    void expireCooldowns(Date date);
    void boundCooldowns();

    bool needsCloserLook_ = false;
    SustainedLoadTracker load_;
    std::unordered_map<Key, Window, KeyHash> windows_;
    // Keys that alerted within the cooldown, and the same entries oldest first. New entries carry the pass's
    // date and entries dated after a pass are dropped at its start, so the order is also date order and
    // expiry and the bound only ever remove from the ends.
    std::unordered_set<Key, KeyHash> cooldowns_;
    std::deque<std::pair<Key, Date>> cooldownOrder_;
    std::optional<Date> lastDate_;
    uint64_t pass_ = 0;
};

} // namespace pv
