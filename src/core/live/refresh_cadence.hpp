#pragma once

// How often the live model samples, how far apart a timed capture's passes are, and how far a capture has
// got. A pass costs about its own scan time, so the live cadence follows it: twenty times the scan time,
// within bounds, so the monitor never costs more than about 5 % of one core while a window is visible. A
// capture keeps its own pace instead, like the headless one: the reading of a slow moment needs samples
// close together exactly when the machine is loaded and passes take long.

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
    // A capture starts a pass every 2 s, or as soon as the previous one ends when a pass takes longer.
    static constexpr double captureInterval = 2;

    // The pause between two cycles of the sampling loop. `scanSeconds` is the newest snapshot's scan time
    // (none before the first snapshot).
    static double automaticRefreshInterval(std::optional<double> scanSeconds, bool anySurfaceVisible,
                                           bool capturing, bool needsCloserMonitoring);
    // The pause before a timed capture's next pass, from when its last pass started and the time now (both
    // on the monotonic clock, in seconds): what is left of the interval, never less than 0.
    static double captureDelay(double lastPassStarted, double now);
    // The fraction of a capture done, 0...1, from the seconds remaining until its deadline; a result that is
    // not a number counts as 0.
    static double captureProgress(double remainingSeconds, double durationSeconds);
};

} // namespace pv
