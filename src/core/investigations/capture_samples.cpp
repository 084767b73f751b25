/*
 * Picks the samples that the fan analyses work on and tells whether a sample holds a fan speed.
 * The selection returns pointers into capture.samples, so the capture must outlive them and its
 * sample vector must not change meanwhile.
 */
#include "investigations/capture_samples.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pv {

std::vector<const SystemSample*> samplesInRecording(const DiagnosticCapture& capture, TimestampCheck check) {
    std::vector<const SystemSample*> selected;
    selected.reserve(capture.samples.size());
    // std::hash<double> gives 0 and -0 one bucket, and they compare equal: one instant.
    std::unordered_set<double> seen;
    for (const SystemSample& sample : capture.samples) {
        const Date t = sample.timestamp;
        if (check == TimestampCheck::requireFinite && !std::isfinite(t.secondsSinceReference)) continue;
        if (!(capture.startedAt <= t && t <= capture.endedAt)) continue;
        // Duplicates are dropped before the sort, so of two equal instants the one stored first is
        // kept.
        if (!seen.insert(t.secondsSinceReference).second) continue;
        selected.push_back(&sample);
    }
    std::stable_sort(selected.begin(), selected.end(), [](const SystemSample* a, const SystemSample* b) {
        return a->timestamp < b->timestamp;
    });
    return selected;
}

bool hasFanRPM(const SystemSample& sample) {
    // Each optional level is tested before the next one is opened.
    if (!sample.incident || !sample.incident->hardware || !sample.incident->hardware->fans) return false;
    const auto& fans = *sample.incident->hardware->fans;
    return std::any_of(fans.begin(), fans.end(), [](const FanEvidence& fan) { return fan.rpm.has_value(); });
}

} // namespace pv
