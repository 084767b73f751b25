#pragma once

// How often the live model samples, how far apart a timed capture's passes are, and how far a capture has
// got. A pass costs about its own scan time, so both cadences follow it: twenty times the scan time, within
// bounds, so the monitor never costs more than about 5 % of one core while a window is visible.

#include <optional>

namespace pv {

struct RefreshCadence {
    static constexpr double scanMultiple = 20;
    // A visible window samples every 5 to 15 s.
    static constexpr double foregroundMinimum = 5;
    static constexpr double foregroundMaximum = 15;
    // While the load-alert centre watches a workload closely, the background cadence shortens to this.
    static constexpr double closerMonitoring = 10;
    static constexpr double background = 30;
    // A capture samples every 2 to 10 s.
    static constexpr double captureMinimum = 2;
    static constexpr double captureMaximum = 10;

    // The pause between two cycles of the sampling loop. `scanSeconds` is the newest snapshot's scan time
    // (none before the first snapshot).
    static double automaticRefreshInterval(std::optional<double> scanSeconds, bool anySurfaceVisible,
                                           bool capturing, bool needsCloserMonitoring);
    // The pause between two passes of a timed capture.
    static double captureSpacing(std::optional<double> scanSeconds);
    // The fraction of a capture done, 0...1, from the seconds remaining until its deadline; a result that is
    // not a number counts as 0.
    static double captureProgress(double remainingSeconds, double durationSeconds);
};

} // namespace pv
