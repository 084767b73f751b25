/*
 * Keeps recent samples in strictly rising time order, trims the oldest by age and count on append,
 * and copies out a time window on request.
 */
#include "evidence/incident_buffer.hpp"

#include <algorithm>
#include <cmath>

namespace pv {

// NaN is caught first because clamp would return it unchanged.
IncidentBuffer::IncidentBuffer(double maximumAge, std::int64_t maximumCount)
    : maximumAge_(std::isnan(maximumAge) ? 1.0 : std::clamp(maximumAge, 1.0, longestAge)),
      maximumCount_(std::clamp<std::int64_t>(maximumCount, 1, largestCount)) {}

void IncidentBuffer::append(SystemSample sample) {
    const Date time = sample.timestamp;
    // A stored positive infinity would make the next check refuse all later samples.
    if (!std::isfinite(time.unixSeconds())) return;
    if (!samples_.empty() && !(time > samples_.back().timestamp)) return;
    samples_.push_back(std::move(sample));
    // Age counts back from the newest sample: with limit 60 and newest 100, 40 stays and 39 goes.
    const Date oldestKept = time.adding(-maximumAge_);
    while (!samples_.empty() && samples_.front().timestamp < oldestKept)
        samples_.pop_front();
    while (samples_.size() > static_cast<std::size_t>(maximumCount_))
        samples_.pop_front();
}

// Both ends are inclusive: date 100 with 30 seconds spans 70 to 100.
std::vector<SystemSample> IncidentBuffer::preceding(Date date, double seconds) const {
    std::vector<SystemSample> out;
    const Date from = date.adding(-seconds);
    for (const auto& sample : samples_)
        if (from <= sample.timestamp && sample.timestamp <= date) out.push_back(sample);
    return out;
}

} // namespace pv
