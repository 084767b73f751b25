#pragma once

#include "common/date.hpp"
#include "records/system_sample.hpp"

#include <cstdint>
#include <deque>
#include <vector>

namespace pv {

// The most recent evidence samples of the live model, bounded by age and count, so a capture begun after a
// marked slow moment can still start with what preceded it. A plain value its owner keeps on one thread.
class IncidentBuffer {
public:
    static constexpr double longestAge = 1800;
    static constexpr std::int64_t largestCount = 600;

    // The age is clamped to 1...1800 s (not a number gives 1), the count to 1...600.
    IncidentBuffer(double maximumAge, std::int64_t maximumCount);

    // Ignores a sample whose time is not finite or not later than the last one; then drops samples older
    // than the new time minus the maximum age (one exactly at that bound stays) and the oldest beyond the
    // maximum count.
    void append(SystemSample sample);

    // The samples stamped within [date - seconds, date], in buffer order.
    std::vector<SystemSample> preceding(Date date, double seconds) const;

    void reset() { samples_.clear(); }

    // Oldest first, timestamps strictly increasing.
    const std::deque<SystemSample>& samples() const { return samples_; }
    double maximumAge() const { return maximumAge_; }
    std::int64_t maximumCount() const { return maximumCount_; }

private:
    std::deque<SystemSample> samples_;
    double maximumAge_;
    std::int64_t maximumCount_;
};

} // namespace pv
