#pragma once

#include <cstdint>

namespace pv {

// What the live model does when the user pauses or resumes, the machine sleeps or wakes, or the app-response
// probe setting is written. The decisions live here; the model carries out the returned reaction.
struct MeasurementReaction {
    enum class Heartbeat {
        keep,   // leave it as it is
        update, // run it exactly when heartbeatShouldRun() says so
        stop,   // stop it
    };

    bool generationRenewed = false;
    // The load-alert centre's reset hook is called once.
    bool callResetObserver = false;
    Heartbeat heartbeat = Heartbeat::keep;
    // The probe setting is written to the user defaults.
    bool writeProbeSetting = false;

    bool operator==(const MeasurementReaction&) const = default;
};

// The measurement bookkeeping of the live model: the pause switch, the request for a new measurement
// window that the next refresh pass honours, and the generation that tells a pass whether a pause, wake,
// sleep or setting change happened while its app-response probe ran (only equality of generations is read).
class MeasurementState {
public:
    bool paused() const { return paused_; }
    bool needsNewMeasurementWindow() const { return needsNewMeasurementWindow_; }
    std::uint64_t generation() const { return generation_; }

    // A write of the pause switch. An unchanged value does nothing at all; a change asks for a new window,
    // renews the generation, resets the alert centre and updates the heartbeat.
    MeasurementReaction setPaused(bool paused);
    // The machine woke: a new window, a new generation, the alert centre reset; the heartbeat is updated
    // only once the model has started.
    MeasurementReaction systemWake(bool started);
    // The machine is going to sleep: the heartbeat stops, the generation is renewed and the alert centre
    // reset, but no new window is requested; the one after the following wake is.
    MeasurementReaction systemSleep();
    // The probe setting was written, changed or not: it is stored and the generation renewed; nothing else.
    MeasurementReaction probeSettingWritten();

    // The refresh pass begins the requested window and clears the request.
    void measurementWindowBegun() { needsNewMeasurementWindow_ = false; }

private:
    void renew() { ++generation_; }

    bool paused_ = false;
    bool needsNewMeasurementWindow_ = false;
    std::uint64_t generation_ = 1;
};

// The heartbeat runs while sampling is not paused and somebody is looking (a window surface is visible) or a
// timed capture runs.
constexpr bool heartbeatShouldRun(bool paused, bool anySurfaceVisible, bool capturingIncident) {
    return !paused && (anySurfaceVisible || capturingIncident);
}

} // namespace pv
