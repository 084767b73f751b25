/*
 * Checks how the live view model reacts to pausing, sleep and wake, the response probe setting,
 * the application in front and its own heartbeat, without any test starting the model. The fixture
 * builds models on one set of scripted services, through which a test moves the clock, sets the
 * desktop and reads what the sampler was asked to do. Visible surfaces are edited directly in the
 * model's state, so updateHeartbeat() has to follow before the heartbeat reacts. The heartbeat
 * tests run a real Qt event loop, and where beats are expected they accept a range. The last test
 * uses the real system services instead.
 */
#include "live/model/live_view_model.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace pv {
namespace {

class LiveModel : public test::OffscreenApplicationTest {
protected:
    // Models made in one test share `scripted`, so a second model reads the settings the first one
    // stored. The observer captures the fixture, which outlives the models because tests hold them
    // in locals.
    std::unique_ptr<test::TestLiveModel> makeModel() {
        auto model = std::make_unique<test::TestLiveModel>(scripted.services());
        model->measurementResetObserver = [this] { ++resets; };
        return model;
    }
    // Runs the event loop for about `milliseconds`.
    static void spin(int milliseconds) {
        // Queued events and timers are delivered only while this loop runs. A busy machine can
        // make it last longer than asked.
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    test::ScriptedServices scripted;
    int resets = 0;
};

// The steps run on one model and build on each other, so their order matters: "resume" only means
// something after "pause".
TEST_F(LiveModel, PauseWakeSleepAndProbeSettingTable) {
    auto model = makeModel();
    model->editableState().visibleSurfaces.insert("surface-1");
    struct Step {
        const char* event;
        std::function<void()> act;
        bool generationChanged;
        int resetCalls;
        bool newWindow;
        bool heartbeat;
    };
    // Setting a value again differs by setter. A repeated pause leaves the generation alone, while
    // a repeated probe setting still changes it; neither calls the reset observer.
    const std::vector<Step> steps{
        {"surface visible", [&] { model->updateHeartbeat(); }, false, 0, false, true},
        {"pause", [&] { model->setPaused(true); }, true, 1, true, false},
        {"pause unchanged", [&] { model->setPaused(true); }, false, 0, true, false},
        {"resume", [&] { model->setPaused(false); }, true, 1, true, true},
        {"sleep", [&] { model->handleSystemSleep(); }, true, 1, true, false},
        {"wake before start", [&] { model->handleSystemWake(); }, true, 1, true, false},
        {"probe on", [&] { model->setAppResponseEnabled(true); }, true, 0, true, false},
        {"probe on unchanged", [&] { model->setAppResponseEnabled(true); }, true, 0, true, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.event);
        // Both baselines are taken again before each step, so those two columns describe that step
        // alone. The window and heartbeat columns are the state reached so far.
        const auto generation = model->measurementGeneration();
        const int resetsBefore = resets;
        step.act();
        EXPECT_EQ(model->measurementGeneration() != generation, step.generationChanged);
        EXPECT_EQ(resets - resetsBefore, step.resetCalls);
        EXPECT_EQ(model->needsNewMeasurementWindow(), step.newWindow);
        EXPECT_EQ(model->heartbeat().running(), step.heartbeat);
    }
    // A capture keeps the heartbeat running without a visible surface, but not while paused.
    model->editableState().visibleSurfaces.clear();
    // The model is not paused here, since the "resume" step undid the pause, so the capture alone
    // decides.
    model->editableState().capturingIncident = true;
    model->updateHeartbeat();
    EXPECT_TRUE(model->heartbeat().running());
    model->setPaused(true);
    EXPECT_FALSE(model->heartbeat().running());
}

// The inner block destroys the first model before the second is built, which stands in for the
// relaunch.
TEST_F(LiveModel, ProbeSettingSurvivesARelaunchAndIsReadAsFalseWhenAbsent) {
    {
        auto first = makeModel();
        EXPECT_FALSE(first->appResponseEnabled());
        EXPECT_FALSE(first->appResponsePermissionAvailable());
        EXPECT_FALSE(first->appResponsePermissionKnown()) << "no pass has asked the accessibility service yet";
        int announced = 0;
        QObject::connect(first.get(), &LiveViewModel::appResponseEnabledChanged, [&] { ++announced; });
        // The second call sets the value already held and must not announce it again, hence one
        // signal for two calls.
        first->setAppResponseEnabled(true);
        first->setAppResponseEnabled(true);
        EXPECT_EQ(announced, 1);
    }
    EXPECT_TRUE(makeModel()->appResponseEnabled());
    // A separate UserDefaults on the same file shows that the value was written there, not just
    // kept in memory.
    EXPECT_EQ(UserDefaults(scripted.defaultsFile()).boolean("appResponseProbeEnabled"), true);
}

TEST_F(LiveModel, NothingSamplesBeforeStart) {
    auto model = makeModel();
    model->editableState().visibleSurfaces.insert("surface-1");
    model->observeForeground();
    model->observeSleepAndWake();
    model->updateHeartbeat();
    model->setPaused(true);
    model->setPaused(false);
    model->handleSystemWake();
    model->handleSystemSleep();
    model->setAppResponseEnabled(true);
    // Waiting beyond a second gives a pass that the calls above had queued or timed the chance to
    // run and be counted.
    spin(1200);
    EXPECT_FALSE(model->started());
    EXPECT_EQ(scripted.sampler->passes, 0);
    EXPECT_EQ(scripted.sampler->resets, 0);
    EXPECT_FALSE(model->state().snapshot);
}

TEST_F(LiveModel, UsedMemoryAndPortCountFollowTheSnapshot) {
    ::setenv("LC_ALL", "C", 1);
    auto model = makeModel();
    EXPECT_EQ(model->usedMemory(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(model->portCount(), 0);
    // Both processes listen on port 80 and the expected count is 2, so a port shared by two
    // processes is counted for each.
    model->editableState().snapshot =
        test::liveSnapshot({test::liveProcess(10, 1.0, {test::tcp(80)}), test::liveProcess(11, 1.0, {test::tcp(80)})},
                           0.25);
    EXPECT_EQ(model->usedMemory(), "12 GiB");
    EXPECT_EQ(model->portCount(), 2);
    ::unsetenv("LC_ALL");
}

TEST_F(LiveModel, ForegroundContextIgnoresThisProgramAndDerivesTheTarget) {
    auto model = makeModel();
    scripted.desktop->front = FrontmostApplication{"Editor", "org.example.Editor", 4242};
    scripted.desktop->running[4242] = RunningApplication{"org.example.Editor"};
    model->observeForeground(); // accepts the application in front at once
    scripted.desktop->front = FrontmostApplication{"PulseVorix", std::nullopt, 777};
    // At 299 Editor is still the target although pid 777 is in front; one more makes 300 and the
    // target is gone. The refresh at 299 must therefore not renew Editor's time.
    scripted.now = scripted.now.adding(299);
    model->refreshForegroundContext();
    const auto snapshot = test::liveSnapshot({test::liveProcess(4242)});
    const auto target = model->probeTarget(snapshot);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->name, "Editor");
    scripted.now = scripted.now.adding(1);
    EXPECT_FALSE(model->probeTarget(snapshot));
}

// --- The heartbeat on the real event loop ---

TEST_F(LiveModel, IdleHeartbeatBeatsAboutOnceASecond) {
    auto model = makeModel();
    model->editableState().visibleSurfaces.insert("surface-1");
    model->updateHeartbeat();
    // At one beat a second about five fit in here; 3 to 6 leaves room for a slow start or a late
    // timer.
    spin(5500);
    const auto evidence = model->heartbeat().drain(std::nullopt);
    EXPECT_GE(evidence.heartbeatCount, 3);
    EXPECT_LE(evidence.heartbeatCount, 6);
    ASSERT_TRUE(evidence.heartbeatMaximumMilliseconds);
}

TEST_F(LiveModel, BlockedMainThreadGivesOneLongBeat) {
    auto model = makeModel();
    model->editableState().visibleSurfaces.insert("surface-1");
    model->updateHeartbeat();
    model->heartbeat().requestHeartbeat(); // a beat leaves just before the block
    // Sleeping blocks the thread that would deliver the requested beat, so the beat waits the full
    // five seconds.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Long enough to deliver the waiting beat and perhaps one regular tick, hence one or two.
    spin(300);
    const auto evidence = model->heartbeat().drain(std::nullopt);
    // The ticks due during the block found the beat pending and sent nothing.
    EXPECT_GE(evidence.heartbeatCount, 1);
    EXPECT_LE(evidence.heartbeatCount, 2);
    ASSERT_TRUE(evidence.heartbeatMaximumMilliseconds);
    EXPECT_GE(*evidence.heartbeatMaximumMilliseconds, 5000);
    // The upper bound also catches a wrong unit: five seconds in microseconds would be 5000000.
    EXPECT_LT(*evidence.heartbeatMaximumMilliseconds, 60000);
}

TEST_F(LiveModel, BeatInFlightWhenStoppedIsNotCounted) {
    auto model = makeModel();
    model->editableState().visibleSurfaces.insert("surface-1");
    model->updateHeartbeat();
    model->heartbeat().requestHeartbeat();
    model->editableState().visibleSurfaces.clear();
    // No event loop has run since the request, so the beat is still queued when the heartbeat
    // stops. It arrives during the spin and must be dropped.
    model->updateHeartbeat();
    spin(200);
    EXPECT_EQ(model->heartbeat().drain(std::nullopt).heartbeatCount, 0);
}

TEST_F(LiveModel, DestroyingTheModelWithAQueuedBeatIsClean) {
    auto model = makeModel();
    model->editableState().visibleSurfaces.insert("surface-1");
    model->updateHeartbeat();
    model->heartbeat().requestHeartbeat();
    // The model goes while its beat is still queued, and the spin then runs the loop without it.
    // Nothing is expected explicitly; the test fails by crashing.
    model.reset();
    spin(200);
}

} // namespace
} // namespace pv

namespace pv {
namespace {

TEST_F(LiveModel, SystemServicesReadThisMachine) {
    const auto services = LiveViewModel::systemServices();
    EXPECT_EQ(services.ownPID, ::getpid());
    EXPECT_GT(services.physicalMemory, 0U);
    EXPECT_EQ(services.defaults->location(), UserDefaults::defaultLocation());
    EXPECT_EQ(services.lifecycleStore->fileURL().filename(), "process-lifecycle-v1.json");
    EXPECT_FALSE(services.appResponseReader->lastTrust()) << "building the services asks nothing";
}

} // namespace
} // namespace pv
