/*
 * Walks one MeasurementState through a table of pause, sleep, wake, window and probe-setting
 * events, and compares the MeasurementReaction each event returns with the expected one. The steps
 * share that single state, so a row depends on the rows above it and cannot be moved alone. After
 * each reaction the loop also reads back the generation, the paused flag and the request for a new
 * measurement window. A second test covers heartbeatShouldRun, a function of three flags that
 * needs no state.
 */
#include "live/measurement_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pv {
namespace {

using Heartbeat = MeasurementReaction::Heartbeat;

struct Step {
    std::string event;
    std::function<MeasurementReaction(MeasurementState&)> apply;
    MeasurementReaction expected;
    bool pausedAfter;
    bool windowRequestedAfter;
};

// One sequence through every event, each step checked against the state the one before left.
TEST(MeasurementState, PauseWakeSleepAndProbeSettingTable) {
    const MeasurementReaction nothing{};
    const MeasurementReaction pauseChange{.generationRenewed = true, .callResetObserver = true,
                                          .heartbeat = Heartbeat::update};
    const MeasurementReaction sleep{.generationRenewed = true, .callResetObserver = true,
                                    .heartbeat = Heartbeat::stop};
    const MeasurementReaction wakeStarted{.generationRenewed = true, .callResetObserver = true,
                                          .heartbeat = Heartbeat::update};
    // Waking with false still renews the generation but leaves the heartbeat as it is, where
    // waking with true updates it.
    const MeasurementReaction wakeNotStarted{.generationRenewed = true, .callResetObserver = true,
                                             .heartbeat = Heartbeat::keep};
    const MeasurementReaction probe{.generationRenewed = true, .writeProbeSetting = true};

    // The window request outlives a resume: pausing raises it, and in this table only
    // measurementWindowBegun clears it. Sleep alone does not raise it, the wake after it does.
    const std::vector<Step> steps{
        {"resume while running", [](auto& s) { return s.setPaused(false); }, nothing, false, false},
        {"sleep", [](auto& s) { return s.systemSleep(); }, sleep, false, false},
        {"wake before start", [](auto& s) { return s.systemWake(false); }, wakeNotStarted, false, true},
        {"pass begins the window", [](auto& s) { s.measurementWindowBegun(); return MeasurementReaction{}; },
         nothing, false, false},
        {"pause", [](auto& s) { return s.setPaused(true); }, pauseChange, true, true},
        {"pause again", [](auto& s) { return s.setPaused(true); }, nothing, true, true},
        {"probe setting", [](auto& s) { return s.probeSettingWritten(); }, probe, true, true},
        {"probe setting unchanged", [](auto& s) { return s.probeSettingWritten(); }, probe, true, true},
        {"resume", [](auto& s) { return s.setPaused(false); }, pauseChange, false, true},
        {"wake after start", [](auto& s) { return s.systemWake(true); }, wakeStarted, false, true},
    };

    MeasurementState state;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.event);
        const auto before = state.generation();
        const auto reaction = step.apply(state);
        EXPECT_EQ(reaction, step.expected);
        // Compared in both directions: a step that expects no renewal must also leave the
        // generation untouched, as the second pause does.
        EXPECT_EQ(state.generation() != before, step.expected.generationRenewed);
        EXPECT_EQ(state.paused(), step.pausedAfter);
        EXPECT_EQ(state.needsNewMeasurementWindow(), step.windowRequestedAfter);
    }
}

TEST(MeasurementState, HeartbeatRunsOnlyUnpausedWhileSomebodyLooksOrACaptureRuns) {
    EXPECT_FALSE(heartbeatShouldRun(false, false, false));
    EXPECT_TRUE(heartbeatShouldRun(false, true, false));
    EXPECT_TRUE(heartbeatShouldRun(false, false, true));
    // Pausing wins even when both other flags ask for the heartbeat.
    EXPECT_FALSE(heartbeatShouldRun(true, true, true));
}

} // namespace
} // namespace pv
