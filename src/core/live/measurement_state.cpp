/*
 * Maps pause, wake, sleep and probe-setting events to a state change and a reaction for the caller
 * to carry out; fields not named in a returned reaction keep their do-nothing defaults.
 */
#include "live/measurement_state.hpp"

namespace pv {

using Heartbeat = MeasurementReaction::Heartbeat;

MeasurementReaction MeasurementState::setPaused(bool paused) {
    // Returning before renew() matters: a repeated write would otherwise make a running refresh
    // pass see a change.
    if (paused == paused_) return {};
    paused_ = paused;
    needsNewMeasurementWindow_ = true;
    renew();
    return {.generationRenewed = true, .callResetObserver = true, .heartbeat = Heartbeat::update};
}

MeasurementReaction MeasurementState::systemWake(bool started) {
    needsNewMeasurementWindow_ = true;
    renew();
    return {.generationRenewed = true,
            .callResetObserver = true,
            .heartbeat = started ? Heartbeat::update : Heartbeat::keep};
}

MeasurementReaction MeasurementState::systemSleep() {
    renew();
    return {.generationRenewed = true, .callResetObserver = true, .heartbeat = Heartbeat::stop};
}

MeasurementReaction MeasurementState::probeSettingWritten() {
    renew();
    return {.generationRenewed = true, .writeProbeSetting = true};
}

} // namespace pv
