#pragma once

#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pv {

// Per-process disk byte rates between two passes, from the cumulative counters. A rate exists only when
// both readings of the same process instance are present, the counter did not go backwards (a reset or a
// reused identity) and the readings lie 0.1 to 30 seconds apart; it is never negative and never guessed.
class ProcessIORateTracker {
public:
    static constexpr double minimumGap = 0.1;
    static constexpr double maximumGap = 30;

    struct Rates {
        std::optional<double> read;    // bytes per second
        std::optional<double> written; // bytes per second

        friend bool operator==(const Rates&, const Rates&) = default;
    };

    // One entry per listed process. `time` is seconds on the caller's monotonic clock. The counters of this
    // call replace the previous ones entirely, so vanished processes are forgotten.
    std::unordered_map<ProcessIdentity, Rates> update(const std::vector<LiveProcess>& processes, double time);
    // The same rates aligned with `processes`, for a caller that walks the list anyway.
    std::vector<Rates> updateInOrder(const std::vector<LiveProcess>& processes, double time);

    void reset() { previous_.clear(); }

private:
    struct Counter {
        double time = 0;
        std::optional<std::uint64_t> read;
        std::optional<std::uint64_t> written;
    };

    std::unordered_map<ProcessIdentity, Counter> previous_;
};

} // namespace pv
