#include "diagnosis/capture_window.hpp"

#include <cmath>
#include <unordered_set>

namespace pv::diagnosis {

std::vector<const SystemSample*> windowSamples(const DiagnosticCapture& capture, std::optional<Date> near,
                                               double radius) {
    std::vector<const SystemSample*> kept;
    kept.reserve(capture.samples.size());
    // std::hash<double> maps 0 and -0 alike, so equal timestamps always meet in the set.
    std::unordered_set<double> seen;
    seen.reserve(capture.samples.size());
    for (const SystemSample& sample : capture.samples) {
        const double t = sample.timestamp.secondsSinceReference;
        // Written as the test a sample must pass, so a bound that is not a number keeps nothing.
        const bool inWindow =
            t >= capture.startedAt.secondsSinceReference && t <= capture.endedAt.secondsSinceReference;
        if (!std::isfinite(t) || !inWindow) continue;
        if (near && !(std::fabs(t - near->secondsSinceReference) <= radius)) continue;
        if (!seen.insert(t).second) continue;
        kept.push_back(&sample);
    }
    return kept;
}

} // namespace pv::diagnosis
