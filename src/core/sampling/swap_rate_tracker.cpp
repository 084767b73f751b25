/*
 * Turns the growth of two cumulative page counters into bytes per second.
 */
#include "sampling/swap_rate_tracker.hpp"

#include <cmath>
#include <utility>

namespace pv {

std::optional<SwapRateTracker::Rates> SwapRateTracker::update(std::optional<Counter> counter) {
    // Exchanged before the checks, so a rejected or absent reading still replaces the baseline.
    const std::optional<Counter> before = std::exchange(previous, counter);
    if (!counter || !before) return std::nullopt;
    if (!std::isfinite(counter->time) || !std::isfinite(before->time)) return std::nullopt;
    if (counter->pageSize == 0 || counter->pageSize != before->pageSize) return std::nullopt;
    if (counter->incoming < before->incoming || counter->outgoing < before->outgoing) return std::nullopt;
    const double interval = counter->time - before->time;
    // Also rejects a clock that stood still or ran back, so the divisions below never see zero.
    if (!(interval >= minimumInterval && interval <= maximumInterval)) return std::nullopt;
    const auto page = static_cast<double>(counter->pageSize);
    // 256 more pages of 4096 bytes over 2 s give 524288 bytes per second.
    const double incoming = page * static_cast<double>(counter->incoming - before->incoming) / interval;
    const double outgoing = page * static_cast<double>(counter->outgoing - before->outgoing) / interval;
    if (!std::isfinite(incoming) || incoming < 0 || !std::isfinite(outgoing) || outgoing < 0)
        return std::nullopt;
    return Rates{incoming, outgoing, interval};
}

} // namespace pv
