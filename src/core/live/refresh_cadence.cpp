/*
 * Computes sampling pauses and capture progress from numbers alone, without reading a clock or
 * keeping state. Unusable input falls back to a bounded value, so a caller can wait on the result
 * directly.
 */
#include "live/refresh_cadence.hpp"

#include <algorithm>
#include <cmath>

namespace pv {

double RefreshCadence::automaticRefreshInterval(std::optional<double> scanSeconds, bool anySurfaceVisible,
                                                bool capturing, bool needsCloserMonitoring) {
    double base = foregroundMinimum;
    // A 0.4 s scan gives 8 s; 0.1 s is raised to 5 and 1 s is held to 15.
    if (scanSeconds && std::isfinite(*scanSeconds) && *scanSeconds >= 0)
        base = std::clamp(*scanSeconds * scanMultiple, foregroundMinimum, foregroundMaximum);
    if (anySurfaceVisible || capturing) return base;
    if (needsCloserMonitoring) return std::max(base, closerMonitoring);
    return std::max(base, background);
}

double RefreshCadence::captureDelay(double lastPassStarted, double now) {
    // A pass started at 100 and asked about at 100.5 leaves 1.5 s.
    const double left = lastPassStarted + captureInterval - now;
    // A clock reading that is not a number waits the whole interval rather than spinning.
    if (std::isnan(left)) return captureInterval;
    return std::clamp(left, 0.0, captureInterval);
}

double RefreshCadence::captureProgress(double remainingSeconds, double durationSeconds) {
    const double progress = 1 - remainingSeconds / durationSeconds;
    // Zero remaining of a zero duration is 0/0 and lands here.
    if (std::isnan(progress)) return 0;
    return std::clamp(progress, 0.0, 1.0);
}

} // namespace pv
