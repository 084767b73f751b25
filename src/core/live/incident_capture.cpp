/*
 * Collects samples for one capture: the constructor may seed them from the buffer, `offer`
 * appends, and `finish` moves them out, which is why it needs an rvalue.
 */
#include "live/incident_capture.hpp"

#include <utility>

namespace pv {

IncidentCapture::IncidentCapture(Date startedAt, std::optional<IncidentMarker> marker, const IncidentBuffer& buffer)
    : startedAt_(startedAt), marker_(std::move(marker)) {
    // Tests the member, because the parameter `marker` has already been moved from.
    if (marker_) samples_ = buffer.preceding(marker_->date, markerLookbackSeconds);
}

bool IncidentCapture::offer(const std::optional<SystemSample>& latest) {
    if (!latest || latest->timestamp < startedAt_) return false;
    if (!samples_.empty() && samples_.back().timestamp == latest->timestamp) return false;
    samples_.push_back(*latest);
    return true;
}

DiagnosticCapture IncidentCapture::finish(Date endedAt) && {
    DiagnosticCapture capture;
    // Read before the samples are moved below. With a marker this can lie earlier than
    // `startedAt_`, as the buffered samples come first.
    capture.startedAt = samples_.empty() ? startedAt_ : samples_.front().timestamp;
    capture.endedAt = endedAt;
    capture.samples = std::move(samples_);
    capture.isFixture = false;
    capture.marker = std::move(marker_);
    return capture;
}

} // namespace pv
