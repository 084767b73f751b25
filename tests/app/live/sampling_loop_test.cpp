// The sampling loop, the refresh pass, window surfaces and the timed capture, over a scripted sampler.

#include "live/model/live_view_model.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"

#include "diagnosis/diagnostic_recorder.hpp"
#include "diagnosis/incident_explanation.hpp"
#include "stores/lifecycle_history_store.hpp"

#include <QEventLoop>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <future>
#include <mutex>
#include <thread>

namespace pv {
namespace {

// A snapshot whose machine sample was taken when the pass began, as the real sampler's is.
LiveSnapshot snapshotAt(Date date, std::vector<LiveProcess> processes = {}, double headroom = 0.5) {
    // The snapshot is built twice: the fixture supplies plausible values, then its system sample
    // is copied and restamped, because a snapshot is put together through its constructor rather
    // than edited.
    const LiveSnapshot plain = test::liveSnapshot(std::move(processes), headroom, date);
    SystemSample system = plain.system();
    system.timestamp = date;
    return LiveSnapshot(date, plain.processes(), system, plain.pressure(), std::nullopt, 0, LiveSnapshot::distantPast,
                        plain.scanSeconds(), std::nullopt);
}

// A sampler whose passes the test scripts: each returns `make()`; it may block until released or throw.
struct ScriptedSampler : LiveSampler {
    // The default stamps each pass with the real wall clock, not the scripted one; tests that
    // compare dates replace it.
    std::function<LiveSnapshot()> make = [] { return snapshotAt(Date::now()); };
    // Counted once the gate has opened and before a scripted failure is thrown, so a blocked pass
    // is not in the count yet and a failing one is.
    std::atomic<int> passes{0};
    std::atomic<int> resets{0};
    std::atomic<bool> fail{false};
    std::mutex mutex;
    // Grows as soon as a pass enters the sampler, before the gate. A non-empty list therefore
    // shows that a pass has arrived even while it is still blocked. Guarded by the mutex.
    std::vector<bool> portsAsked;
    // Empty means passes run straight through. A shared future lets several passes wait for the
    // same release, and one already fulfilled holds nobody.
    std::optional<std::shared_future<void>> gate;

    LiveSnapshot sample(bool includePorts) override {
        std::optional<std::shared_future<void>> wait;
        {
            std::lock_guard lock(mutex);
            portsAsked.push_back(includePorts);
            // The pass takes its own copy under the lock, so a test may reset or replace the gate
            // later without disturbing a pass that already waits.
            wait = gate;
        }
        // The wait happens outside the lock; otherwise a test could not look at portsAsked or
        // change the gate while a pass is held.
        if (wait) wait->wait();
        ++passes;
        if (fail) throw std::length_error("scripted failure");
        return make();
    }
    void resetMeasurementWindow() override { ++resets; }
};

// The using declarations make these members of the model callable from the tests, which seed the
// journal directly and run single loop cycles by hand.
class TestModel : public test::TestLiveModel {
public:
    using TestLiveModel::TestLiveModel;
    using LiveViewModel::editableLifecycle;
    using LiveViewModel::runLoopCycle;
};

// Each test gets a fresh model over one scripted sampler, one movable clock and one presence
// table. Nothing samples until the test calls start, refresh or capture, or shows a surface after
// start.
class SamplingLoop : public test::OffscreenApplicationTest {
protected:
    SamplingLoop() {
        auto services = scripted.services();
        services.sampler = sampler;
        // The clock holds pointers to these two values, so a test moves the model's time by
        // assigning to scripted.now or monotonic.
        services.clock = std::make_shared<test::VariableClock>(&scripted.now, &monotonic);
        // A process the test has not listed counts as observed, so exits are confirmed only for
        // identities a test marks as gone. The lookup is locked so that it holds on whichever
        // thread the model asks.
        services.inspectPresence = [this](const ProcessIdentity& id) {
            std::lock_guard lock(presenceMutex);
            const auto it = presence.find(id);
            return it == presence.end() ? ProcessPresence(ProcessPresence::observed) : it->second;
        };
        model = std::make_unique<TestModel>(std::move(services));
    }

    // Runs the event loop until `condition` holds, at most `milliseconds`.
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
        QElapsedTimer timer;
        timer.start();
        // The condition is tried before the time limit and before any event is handled: one that
        // already holds returns true at once, and the model's queued work stays queued.
        while (!condition()) {
            if (timer.hasExpired(milliseconds)) return false;
            // Events must be turned here, since the model finishes its passes through the event
            // loop of this thread; merely sleeping would leave them undelivered.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }
    // Turns the event loop for the full time, whatever happens. Tests use it to give an unwanted
    // pass the chance to show itself before they check that none ran.
    static void wait(int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    static void settle(const QFuture<void>& future) {
        // A failed assertion leaves only this helper, not the calling test, which then goes on
        // with its own checks.
        ASSERT_TRUE(waitFor([&] { return future.isFinished(); }));
        // One more turn delivers whatever was queued along with the end of the future, such as
        // signals.
        QCoreApplication::processEvents();
    }

    test::ScriptedServices scripted;
    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
    // Seconds on the model's monotonic clock. It stands still unless a test moves it, so elapsed
    // times come out exact.
    double monotonic = 1000;
    std::mutex presenceMutex;
    std::unordered_map<ProcessIdentity, ProcessPresence> presence;
    // Declared last so that it is destroyed first: its services point at the clock values, the
    // presence table and the mutex above.
    std::unique_ptr<TestModel> model;
};

TEST_F(SamplingLoop, StartRunsTheFirstPassAtOnceAndOnlyOnce) {
    EXPECT_FALSE(model->started());
    model->start();
    model->start();
    model->start();
    ASSERT_TRUE(waitFor([&] { return model->state().snapshot.has_value(); }));
    EXPECT_TRUE(model->started());
    EXPECT_TRUE(model->state().lifecycleLoaded);
    // Long enough for a second or third pass to appear, had the repeated starts queued any.
    wait(200);
    EXPECT_EQ(sampler->passes.load(), 1); // the next cycle is 30 s away (no window visible)
    EXPECT_DOUBLE_EQ(model->automaticRefreshInterval(), 30);
    EXPECT_EQ(sampler->portsAsked, std::vector<bool>{false});
}

TEST_F(SamplingLoop, OnePassAtATime) {
    std::promise<void> release;
    // Set before the refresh, so the first pass is certain to stop at the gate and still be
    // running when the second is asked for.
    sampler->gate = release.get_future().share();
    const QFuture<void> first = model->refresh(false);
    const QFuture<void> second = model->refresh(false);
    // A refresh asked for during a pass is not queued: it comes back already finished, and the
    // count of one at the end confirms that it never sampled.
    EXPECT_TRUE(second.isFinished());
    EXPECT_FALSE(first.isFinished());
    EXPECT_TRUE(model->refreshing());
    release.set_value();
    settle(first);
    EXPECT_FALSE(model->refreshing());
    EXPECT_EQ(sampler->passes.load(), 1);
}

// The sampler throws from within the pass. The model must still leave its refreshing state, or
// every later refresh would be turned away as overlapping.
TEST_F(SamplingLoop, AFailingPassStillEndsAndTheNextOneRuns) {
    sampler->fail = true;
    int refreshingSignals = 0;
    QObject::connect(model.get(), &LiveViewModel::refreshingChanged, [&] { ++refreshingSignals; });
    settle(model->refresh(true));
    EXPECT_FALSE(model->refreshing());
    EXPECT_FALSE(model->state().snapshot);
    // One signal as the pass begins and one as it ends, the failure notwithstanding.
    EXPECT_EQ(refreshingSignals, 2);
    sampler->fail = false;
    settle(model->refresh(true));
    EXPECT_TRUE(model->state().snapshot);
}

// Listeners of snapshotChanged read the whole state from the handler, so the evidence, memory
// history, index and refreshing flag must already belong to the new snapshot when the signal goes
// out.
TEST_F(SamplingLoop, APassPublishesWhole) {
    const Date date = Date::now();
    sampler->make = [date] { return test::liveSnapshot({test::liveProcess(10, 2.0)}, 0.25, date); };
    bool checked = false;
    QObject::connect(model.get(), &LiveViewModel::snapshotChanged, [&] {
        const LiveModelState& state = model->state();
        ASSERT_TRUE(state.snapshot);
        ASSERT_TRUE(state.latestEvidence);
        ASSERT_FALSE(state.memoryHistory.empty());
        EXPECT_EQ(state.memoryHistory.back().date, state.snapshot->date());
        // The headroom of 0.25 given to the fixture leaves 1 - 0.25 = 0.75 in use.
        EXPECT_DOUBLE_EQ(state.memoryHistory.back().used, 0.75);
        EXPECT_EQ(state.recentEvidenceCount, 1);
        EXPECT_FALSE(state.refreshing);
        EXPECT_EQ(state.index.processes().size(), 1U);
        checked = true;
    });
    int observed = 0;
    model->sampleObserver = [&](const LiveSnapshot& snapshot) {
        ++observed;
        EXPECT_EQ(snapshot.date(), date);
        EXPECT_FALSE(checked); // the alert centre runs last in the pass, before any announcement
    };
    settle(model->refresh(false));
    // Without this check the test would pass if the signal never came, or if an assertion in the
    // handler had returned early.
    EXPECT_TRUE(checked);
    EXPECT_EQ(observed, 1);
}

TEST_F(SamplingLoop, RowsWorkedOutDuringAPassFollowTheChoicesMadeMeanwhile) {
    sampler->make = [] {
        // Owned by another user, so it stays out of the rows until system processes are included.
        // Its CPU figure of 0.5 then puts it last, after 11 with 2.0 and 10 with 1.0.
        const LiveProcess daemon(ProcessIdentity{12, 1'700'000'000'000'012ULL}, 1, test::someoneElse(), "daemon",
                                 "/usr/sbin/daemon", "/", 0.5, 1 << 20, false, false, {}, false, std::nullopt,
                                 std::nullopt, std::nullopt);
        return snapshotAt(Date::now(), {test::liveProcess(10, 1.0, {}, "nginx"),
                                        test::liveProcess(11, 2.0, {}, "claude"), daemon});
    };
    struct Case {
        const char* choice;
        std::function<void()> make;
        std::vector<std::int32_t> rows;
        bool workedOut; // the pass's rows stand, before any read
    };
    for (const Case& c : std::vector<Case>{
             {"none", [] {}, {11, 10}, true},
             {"search", [&] { model->setSearch("nginx"); }, {10}, false},
             {"order", [&] { model->setSortOrder({{ProcessSortKey::cpu, true}}); }, {10, 11}, false},
             {"owner filter", [&] { model->setIncludeSystem(true); }, {11, 10, 12}, false},
         }) {
        // Each case starts from the default choices, so a search or order left by the case before
        // cannot alter its rows.
        model->setSearch({});
        model->setSortOrder(ProcessSortKeys::defaultOrder());
        model->setIncludeSystem(false);
        std::promise<void> release;
        // The previous case's pass has settled, so nobody reads the gate now and it can be
        // replaced without the lock.
        sampler->gate = release.get_future().share();
        const int before = sampler->passes.load();
        const QFuture<void> pass = model->refresh(false);
        c.make(); // while the pass samples
        release.set_value();
        settle(pass);
        ASSERT_EQ(sampler->passes.load(), before + 1);
        // Checked before rows() is called below, since a read could itself work the rows out and
        // hide whether those of the pass were kept.
        EXPECT_EQ(model->state().rowMemo.holds(LivePage::workloads), c.workedOut) << c.choice;
        std::vector<std::int32_t> rows;
        for (const LiveProcess& p : model->rows(LivePage::workloads))
            rows.push_back(p.id().pid);
        EXPECT_EQ(rows, c.rows) << c.choice;
    }
}

TEST_F(SamplingLoop, TheEvidenceDiskRatesDivideByTheModelsClock) {
    // One process that reads 5,000 bytes while the model's clock moves 10 s between two passes; the
    // passes themselves follow each other at once, so any other clock would give no rate or a wrong one.
    std::uint64_t read = 1'000;
    // Captures by reference, so the second pass sees the raised byte count and the moved clock
    // without a new script.
    sampler->make = [&] {
        LiveProcess tool(ProcessIdentity{10, 1'700'000'000'000'010ULL}, 1, getuid(), "tool", "/usr/bin/tool",
                         "/home/user", 0.5, 1 << 20, false, false, {}, false, std::nullopt, read, std::nullopt);
        return test::liveSnapshot({std::move(tool)}, 0.5, scripted.now);
    };
    settle(model->refresh(false));
    // The counter goes from 1,000 to 6,000. A rate needs two readings, so the first pass only
    // supplies the baseline.
    read += 5'000;
    monotonic += 10;
    settle(model->refresh(false));
    const auto& evidence = model->state().latestEvidence;
    ASSERT_TRUE(evidence && evidence->incident);
    ASSERT_EQ(evidence->incident->workloads.size(), 1U);
    // 5,000 bytes over the 10 s between the two passes gives 500 bytes a second.
    EXPECT_EQ(evidence->incident->workloads[0].readBytesPerSecond, 500.0);
}

TEST_F(SamplingLoop, TrimsSelectionAndOldMemoryPointsAndAsksForPortsOnlyInTheForeground) {
    Date date = Date::now();
    std::vector<LiveProcess> processes{test::liveProcess(10), test::liveProcess(11)};
    sampler->make = [&] { return test::liveSnapshot(processes, 0.5, date); };
    settle(model->refresh(false));
    // Both processes are selected while both exist; process 11 then leaves the snapshots, and its
    // identity must leave the selection too.
    model->editableState().selection = {processes[0].id(), processes[1].id()};
    model->setInspectPorts(true);

    processes.pop_back();
    // Exactly the age limit for the first memory point, which tests that the limit itself is still
    // inside.
    date = date.adding(300);
    settle(model->refresh(true)); // background: never ports
    EXPECT_EQ(model->state().memoryHistory.size(), 2U); // a point exactly 300 s old stays
    // Now 301 s after the first point. That one goes, while the points at 300 s and 301 s stay, so
    // the count is again two.
    date = date.adding(1);
    settle(model->refresh(false));
    EXPECT_EQ(model->state().selection, (std::unordered_set<ProcessIdentity>{processes[0].id()}));
    // The first point is now more than 300 s older than the newest snapshot.
    EXPECT_EQ(model->state().memoryHistory.size(), 2U);
    // The first pass ran before ports were switched on, the second was in the background, and the
    // third met both conditions.
    EXPECT_EQ(sampler->portsAsked, (std::vector<bool>{false, false, true}));
}

// An accessibility service that trusts this program, and holds the probe's worker at its first question
// until the test lets it go.
struct HeldAccessibility : AccessibilityProbe {
    // Taken when the object is built, which the tests do on their own thread.
    std::thread::id gui = std::this_thread::get_id();
    std::promise<void> release;
    // Initialised from the promise above, so the order of these two members matters.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> asked{false};
    std::atomic<bool> answered{false};
    AccessibilityTrust trust() override {
        // Only a question from another thread is held and recorded. Holding one from the test's
        // thread would lock up the very thread that has to release it.
        if (std::this_thread::get_id() != gui) {
            asked = true;
            released.wait();
        }
        answered = true;
        return {AccessibilityTrust::State::trusted, {}};
    }
    // Messaging calls succeed at once, so the trust question is the one place where a probe can
    // hang.
    int setMessagingTimeout(std::int32_t, double) override { return success; }
    int copyRole(std::int32_t) override { return success; }
};

TEST_F(SamplingLoop, AProbeOverlappingAPauseWakeSleepOrSettingChangeIsLeftOutOfTheEvidence) {
    // Each row acts while the probe is held, and only the first leaves its result usable. The last
    // row writes the value the setting already has, so the write itself counts, not a change of
    // value.
    const std::vector<std::pair<const char*, std::function<void(LiveViewModel&)>>> rows{
        {"nothing", [](LiveViewModel&) {}},
        {"pause", [](LiveViewModel& m) {
             // The pause is over again before the probe is released, so looking at the paused
             // state when the probe ends would not reveal it.
             m.setPaused(true);
             m.setPaused(false);
         }},
        {"wake", [](LiveViewModel& m) { m.handleSystemWake(); }},
        {"sleep", [](LiveViewModel& m) { m.handleSystemSleep(); }},
        {"probe setting written", [](LiveViewModel& m) { m.setAppResponseEnabled(true); }},
    };
    for (const auto& [what, during] : rows) {
        SCOPED_TRACE(what);
        auto accessibility = std::make_shared<HeldAccessibility>();
        auto services = scripted.services();
        services.sampler = sampler;
        services.appResponseReader = std::make_shared<AppResponseReader>(AppResponseReader::Sources{
            accessibility, [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); },
            Clock::system()});
        // The pass waits for this probe however long the test holds it.
        services.appProbeWait = std::chrono::hours(1);
        TestModel probed(std::move(services));
        probed.setAppResponseEnabled(true);
        const QFuture<void> pass = probed.refresh(false);
        // Waits until the worker is inside the question. Acting earlier could come before the
        // probe had begun, and then nothing would overlap.
        ASSERT_TRUE(waitFor([&] { return accessibility->asked.load(); }));
        during(probed);
        accessibility->release.set_value();
        settle(pass);
        const auto& evidence = probed.state().latestEvidence;
        // The evidence must be published in every row; an overlap costs the probe's result, not
        // the whole sample.
        ASSERT_TRUE(evidence && evidence->responsiveness);
        EXPECT_EQ(evidence->responsiveness->appProbe.has_value(), std::string(what) == "nothing");
        // The probe asked for trust on its worker and the pass published the answer.
        EXPECT_TRUE(probed.appResponsePermissionKnown());
        EXPECT_TRUE(probed.appResponsePermissionAvailable());
    }
}

TEST_F(SamplingLoop, AProbeThatHangsHoldsNeitherThePassNorTheQuit) {
    auto accessibility = std::make_shared<HeldAccessibility>();
    auto services = scripted.services();
    services.sampler = sampler;
    services.appResponseReader = std::make_shared<AppResponseReader>(AppResponseReader::Sources{
        accessibility, [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); },
        Clock::system()});
    // No patience at all: a pass goes on at once if the probe has no answer ready.
    services.appProbeWait = std::chrono::milliseconds(0);
    auto probed = std::make_unique<TestModel>(std::move(services));
    probed->setAppResponseEnabled(true);

    // The desktop's service does not answer: the pass publishes its sample without the probe.
    settle(probed->refresh(false));
    // The probe's worker may reach its first question only after the pass has gone on without it.
    ASSERT_TRUE(waitFor([&] { return accessibility->asked.load(); }));
    // The responsiveness part is still there when the probe is missing, so readers must check
    // appProbe separately.
    ASSERT_TRUE(probed->state().latestEvidence && probed->state().latestEvidence->responsiveness);
    EXPECT_FALSE(probed->state().latestEvidence->responsiveness->appProbe);
    // Nor is the hung question on the pool Qt waits for when the application ends.
    EXPECT_TRUE(waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));

    // Another pass while it still hangs starts no second probe and goes on as well.
    settle(probed->refresh(false));
    EXPECT_FALSE(probed->state().latestEvidence->responsiveness->appProbe);

    // Once it answers, the next pass takes the late probe.
    accessibility->release.set_value();
    // Waits for the answer so that the worker has got past the held question before the next pass
    // looks for its result.
    ASSERT_TRUE(waitFor([&] { return accessibility->answered.load(); }));
    settle(probed->refresh(false));
    ASSERT_TRUE(probed->state().latestEvidence->responsiveness->appProbe);
    EXPECT_EQ(probed->state().latestEvidence->responsiveness->appProbe->status, AppResponseProbe::Status::targetChanged);
    EXPECT_TRUE(probed->appResponsePermissionAvailable());
}

// The first pass settles while the trust question is still held, which it could not do if it asked
// the question itself.
TEST_F(SamplingLoop, WithTheProbeOffTrustIsAskedBesideThePassNeverInIt) {
    auto accessibility = std::make_shared<HeldAccessibility>();
    auto services = scripted.services();
    services.sampler = sampler;
    services.appResponseReader = std::make_shared<AppResponseReader>(AppResponseReader::Sources{
        accessibility, [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); },
        Clock::system()});
    TestModel probed(std::move(services));
    settle(probed.refresh(false));
    ASSERT_TRUE(waitFor([&] { return accessibility->asked.load(); }));
    // No answer yet is reported as not known, rather than as permission refused.
    EXPECT_FALSE(probed.appResponsePermissionKnown());
    // A second pass while the question still hangs asks nothing more and is not held either.
    settle(probed.refresh(false));
    accessibility->release.set_value();
    // The answer arrives through the event loop alone; no further pass is needed to publish it.
    ASSERT_TRUE(waitFor([&] { return probed.appResponsePermissionKnown(); }));
    EXPECT_TRUE(probed.appResponsePermissionAvailable());
}

TEST_F(SamplingLoop, TheModelGoesWhileItsProbeHangs) {
    auto accessibility = std::make_shared<HeldAccessibility>();
    auto services = scripted.services();
    services.sampler = sampler;
    services.appResponseReader = std::make_shared<AppResponseReader>(AppResponseReader::Sources{
        accessibility, [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); },
        Clock::system()});
    // With an hour to wait, the pass cannot end by running out of patience during the test, so its
    // future can finish only because the model goes.
    services.appProbeWait = std::chrono::hours(1);
    auto probed = std::make_unique<TestModel>(std::move(services));
    probed->setAppResponseEnabled(true);
    const QFuture<void> pass = probed->refresh(false);
    ASSERT_TRUE(waitFor([&] { return accessibility->asked.load(); }));
    // Going does not wait for the hung question; the pass is abandoned, never left waiting.
    probed.reset();
    EXPECT_TRUE(waitFor([&] { return pass.isFinished(); }));
    EXPECT_TRUE(waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    // Released at the end so that the worker, which has outlived the model, can finish; its answer
    // must then find nothing of the model to touch.
    accessibility->release.set_value();
    EXPECT_TRUE(waitFor([&] { return accessibility->answered.load(); }));
}

// Pausing and resuming breaks the continuity of the measurements. The pass that follows resets the
// sampler's window once and clears the model's request for it.
TEST_F(SamplingLoop, ANewMeasurementWindowBeginsAtTheNextPass) {
    settle(model->refresh(false));
    EXPECT_EQ(sampler->resets.load(), 0);
    model->setPaused(true);
    model->setPaused(false);
    settle(model->refresh(false));
    EXPECT_EQ(sampler->resets.load(), 1);
    EXPECT_FALSE(model->needsNewMeasurementWindow());
}

TEST_F(SamplingLoop, DestroyingTheModelInTheMiddleOfAPassIsClean) {
    std::promise<void> release;
    sampler->gate = release.get_future().share();
    const QFuture<void> pass = model->refresh(false);
    // An entry in portsAsked proves that the worker is inside the sampler and heading for the
    // gate, so the model is really destroyed in mid-pass.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(sampler->mutex);
        return !sampler->portsAsked.empty();
    }));
    model.reset();
    release.set_value();
    // The worker finishes its sample after the model is gone. The fixture's own share of the
    // sampler keeps it alive until then.
    ASSERT_TRUE(waitFor([&] { return sampler->passes.load() == 1; }));
    // Leaves time for anything the late worker might still send to the event loop to arrive while
    // the test is watching.
    wait(50);
    EXPECT_TRUE(pass.isFinished()); // abandoned, never left waiting
}

TEST_F(SamplingLoop, WhilePausedTheLoopSamplesNothingButStillExpiresAndSavesTheJournal) {
    const LiveProcess job = test::liveProcess(4242);
    model->editableLifecycle().record(job, scripted.now, false, true, {});
    model->persistLifecycle();
    ASSERT_TRUE(model->waitForLifecycleSaves(std::chrono::seconds(5)));
    // A second store on the same file, so the checks read what was really written and not the
    // model's memory.
    LifecycleHistoryStore store(scripted.folder / "data/process-lifecycle-v1.json");
    ASSERT_EQ(store.load(scripted.now).size(), 1U);

    model->setPaused(true);
    // Restore replaces the journal with the stored one (the one event), then the first cycle runs.
    model->start();
    ASSERT_TRUE(waitFor([&] { return model->state().lifecycleLoaded && model->lifecycle().events().size() == 1; }));
    int lifecycleSignals = 0;
    QObject::connect(model.get(), &LiveViewModel::lifecycleChanged, [&] { ++lifecycleSignals; });
    // One second beyond the retention time, so the event recorded at the old time has just
    // expired.
    scripted.now = scripted.now.adding(ProcessLifecycleJournal::retentionSeconds + 1);
    model->runLoopCycle();
    EXPECT_TRUE(model->lifecycle().events().empty());
    EXPECT_EQ(lifecycleSignals, 1);
    ASSERT_TRUE(model->waitForLifecycleSaves(std::chrono::seconds(5)));
    // Loading as of 10 s earlier puts the event 9 s inside the retention time again. An empty
    // result therefore means that the file no longer holds it, not that loading filtered it out.
    EXPECT_TRUE(store.load(scripted.now.adding(-10)).empty());
    // Neither start nor the cycle run by hand reached the sampler while the model was paused.
    EXPECT_EQ(sampler->passes.load(), 0);
    EXPECT_FALSE(model->state().snapshot);
}

TEST_F(SamplingLoop, AJournalChangeThatKeepsTheCountIsSaved) {
    // A full journal: every new note drops the oldest, so the count never moves.
    const Date now = Date::now();
    scripted.now = now;
    // Fills the journal exactly to its limit with distinct processes, so the next event has to
    // push one out.
    for (std::int32_t pid = 100; pid < 100 + static_cast<std::int32_t>(ProcessLifecycleJournal::maximumEvents); ++pid)
        model->editableLifecycle().record(test::liveProcess(pid), now, false, true, {});
    ASSERT_EQ(model->lifecycle().events().size(), ProcessLifecycleJournal::maximumEvents);
    model->persistLifecycle();

    // The watched processes are missing from the next pass: the journal notes it, keeping 500 events.
    sampler->make = [now] { return test::liveSnapshot({test::liveProcess(1)}, 0.5, now); };
    settle(model->refresh(false));
    ASSERT_EQ(model->lifecycle().events().size(), ProcessLifecycleJournal::maximumEvents);
    ASSERT_TRUE(model->waitForLifecycleSaves(std::chrono::seconds(5)));
    LifecycleHistoryStore store(scripted.folder / "data/process-lifecycle-v1.json");
    const auto stored = store.load(now);
    ASSERT_FALSE(stored.empty());
    // The newest event is compared because the count is the same before and after and could not
    // show whether the later change was saved.
    EXPECT_EQ(stored.back(), model->lifecycle().events().back());
}

TEST_F(SamplingLoop, AStoppedProcessThatExitedIsConfirmedOnceAndAnUnreadableOneAgainEachPass) {
    const LiveProcess gone = test::liveProcess(501);
    const LiveProcess unknown = test::liveProcess(502);
    const Date now = Date::now();
    scripted.now = now;
    model->editableLifecycle().record(gone, now, false, true, {});
    model->editableLifecycle().record(unknown, now, false, true, {});
    {
        std::lock_guard lock(presenceMutex);
        // Neither process is in the snapshot; what sets them apart is the answer to the presence
        // check. Gone settles the matter, while unknown leaves the exit open and has to be asked
        // again.
        presence.emplace(gone.id(), ProcessPresence(ProcessPresence::gone));
        presence.emplace(unknown.id(), ProcessPresence(ProcessPresence::unknown));
    }
    sampler->make = [now] { return test::liveSnapshot({}, 0.5, now); };
    settle(model->refresh(false));
    const auto confirmed = [&] {
        int count = 0;
        // The search text leaves out the first letter, so it matches whether the sentence begins
        // with it or not.
        for (const auto& event : model->lifecycle().events())
            if (event.text.find("xit confirmed") != std::string::npos) ++count;
        return count;
    };
    EXPECT_EQ(confirmed(), 1);
    EXPECT_EQ(model->lifecycle().pendingExitChecks(), std::vector<ProcessIdentity>{unknown.id()});
    settle(model->refresh(false));
    // The second pass must not confirm the same exit again, nor take the unreadable process for
    // one that has exited.
    EXPECT_EQ(confirmed(), 1);
    // Confirmed exits are kept only while an outcome or a pending check still names them.
    EXPECT_TRUE(model->state().confirmedExits.empty());
}

// --- Window surfaces ---

TEST_F(SamplingLoop, OnlyTheFirstVisibleAndTheLastInvisibleSurfaceAct) {
    int iconCacheClears = 0;
    model->clearIconCache = [&] { ++iconCacheClears; };
    // Surfaces are told apart by their identifiers, so the model can count distinct windows rather
    // than reports.
    const QUuid main = QUuid::createUuid();
    const QUuid wall = QUuid::createUuid();

    // Before start: the heartbeat follows, no pass runs.
    model->setSurfaceVisible(main, true);
    EXPECT_TRUE(model->heartbeat().running());
    wait(50);
    EXPECT_EQ(sampler->passes.load(), 0);
    model->setSurfaceVisible(main, false);
    EXPECT_FALSE(model->heartbeat().running());
    EXPECT_EQ(iconCacheClears, 1);

    model->start();
    ASSERT_TRUE(waitFor([&] { return sampler->passes.load() == 1 && !model->refreshing(); }));
    model->setSurfaceVisible(main, true);
    // The same surface reported again must not count as a second one, or hiding it once would
    // leave the heartbeat running.
    model->setSurfaceVisible(main, true);
    model->setSurfaceVisible(wall, true);
    ASSERT_TRUE(waitFor([&] { return sampler->passes.load() == 2 && !model->refreshing(); }));
    wait(100);
    EXPECT_EQ(sampler->passes.load(), 2); // one deferred pass for the three reports
    EXPECT_EQ(sampler->portsAsked.back(), false); // a foreground pass, but the Ports page is not shown
    // With a window visible the loop aims for 5 s between passes instead of the 30 s used when
    // nobody is looking.
    EXPECT_DOUBLE_EQ(model->automaticRefreshInterval(), 5);

    model->setSurfaceVisible(main, false);
    // The other window still shows, so hiding the first stops nothing and leaves the icon cache
    // alone.
    EXPECT_TRUE(model->heartbeat().running());
    model->setSurfaceVisible(wall, false);
    EXPECT_FALSE(model->heartbeat().running());
    EXPECT_EQ(iconCacheClears, 2);
    wait(50);
    // Hiding windows asks for no pass of its own.
    EXPECT_EQ(sampler->passes.load(), 2);
}

TEST_F(SamplingLoop, TheDeferredSurfacePassWaitsForTheRunningPassAndSkipsWhileHeldBack) {
    model->start();
    ASSERT_TRUE(waitFor([&] { return sampler->passes.load() == 1 && !model->refreshing(); }));
    std::promise<void> release;
    // Set after the first pass has ended, so it holds only the background pass started next.
    sampler->gate = release.get_future().share();
    const QFuture<void> running = model->refresh(true);
    const QUuid surface = QUuid::createUuid();
    model->setSurfaceVisible(surface, true);
    // Gives the deferred pass time to come due while the other is still blocked; it has to wait
    // rather than be dropped as overlapping.
    wait(100);
    {
        std::lock_guard lock(sampler->mutex);
        sampler->gate.reset();
    }
    release.set_value();
    settle(running);
    // The pass at start, the held background pass and the deferred one for the surface make three.
    ASSERT_TRUE(waitFor([&] { return sampler->passes.load() == 3; }));

    // Hidden first, so that showing it again counts as a first visible surface and would ask for a
    // pass if the model were not paused.
    model->setSurfaceVisible(surface, false);
    model->setPaused(true);
    model->setSurfaceVisible(surface, true);
    wait(100);
    EXPECT_EQ(sampler->passes.load(), 3);
}

// --- Timed capture ---

TEST_F(SamplingLoop, ACaptureIsRefusedWhilePausedOrBusyAndChangesNothing) {
    // Each entry puts one reason for refusal in place or takes it away, so that it is tested
    // alone.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> holds{
        {"paused", [&](bool on) { model->setPaused(on); }},
        {"review", [&](bool on) { model->editableState().review = on ? std::optional(LiveReview{}) : std::nullopt; }},
        {"action", [&](bool on) { model->editableState().performingAction = on; }},
        {"capturing", [&](bool on) { model->editableState().capturingIncident = on; }},
    };
    for (const auto& [name, hold] : holds) {
        SCOPED_TRACE(name);
        hold(true);
        // Read after the hold is in place, because one row sets this flag itself. A refusal must
        // leave it as it was, neither setting nor clearing it.
        const bool capturing = model->capturingIncident();
        QFuture<DiagnosticCapture> refused = model->capture(3, std::nullopt, {});
        ASSERT_TRUE(refused.isFinished());
        try {
            // The refusal travels inside the future, and waiting on the finished future rethrows
            // it here.
            refused.waitForFinished();
            ADD_FAILURE() << "not refused";
        } catch (const LiveCaptureRefused& error) {
            EXPECT_STREQ(error.what(), "Resume monitoring and finish any reviewed action before recording.");
        }
        EXPECT_EQ(model->capturingIncident(), capturing);
        EXPECT_FALSE(model->heartbeat().running());
        EXPECT_EQ(sampler->passes.load(), 0);
        hold(false);
    }
}

TEST_F(SamplingLoop, ACaptureSamplesUntilItsDeadlineAndStartsWithTheMarkedMinutes) {
    // Buffered evidence from earlier passes, then a mark.
    model->start();
    ASSERT_TRUE(waitFor([&] { return model->state().latestEvidence.has_value() && !model->refreshing(); }));
    const Date buffered = model->state().latestEvidence->timestamp;
    const IncidentMarker marker(buffered.adding(1), "Typing lags", std::nullopt);

    std::vector<double> progress;
    QFuture<DiagnosticCapture> capture =
        model->capture(3, marker, [&](double fraction) { progress.push_back(fraction); });
    EXPECT_TRUE(model->capturingIncident());
    EXPECT_TRUE(model->heartbeat().running()); // runs for the capture although no window is visible
    ASSERT_TRUE(waitFor([&] { return progress.size() == 1; }));
    // The model's clock has not moved since the capture began, so 0 of its 3 s have passed.
    EXPECT_DOUBLE_EQ(progress[0], 0);
    // The loop holds back while the capture drives the passes.
    model->runLoopCycle();
    // The pass from start and the capture's first one; the loop cycle added none.
    EXPECT_EQ(sampler->passes.load(), 2);
    // The capture began at 1000 on this clock and ends at 1003, so 1010 lies beyond its deadline.
    monotonic = monotonic + 10; // past the deadline: the pass after the 2 s spacing is the last
    ASSERT_TRUE(waitFor([&] { return capture.isFinished(); }));
    QCoreApplication::processEvents();
    const DiagnosticCapture result = capture.result();
    ASSERT_EQ(result.samples.size(), 3U); // the buffered one, then the capture's two
    // The recording reaches back to the buffered sample, which lies 1 s before the mark, instead
    // of beginning when capture was called.
    EXPECT_EQ(result.startedAt, buffered);
    EXPECT_EQ(result.marker, marker);
    EXPECT_FALSE(result.isFixture);
    ASSERT_EQ(progress.size(), 2U);
    EXPECT_DOUBLE_EQ(progress.back(), 1);
    EXPECT_FALSE(model->capturingIncident());
    EXPECT_FALSE(model->heartbeat().running());
}

// A machine under load: every pass takes 3 s on the model's clock and finds every core busy.
struct LoadedMachine : Clock, LiveSampler {
    // Atomic because a pass changes it on the sampling side while the test and the model read the
    // time.
    std::atomic<double> seconds{50};
    Date now() const override { return Date{8e8 + seconds.load()}; }
    double uptime() const override { return seconds.load(); }
    double sinceBoot() const override { return seconds.load(); }

    LiveSnapshot sample(bool) override {
        // Read before time moves on, so a snapshot carries the moment its pass began and not the
        // one when it ended.
        const Date began = now();
        seconds = seconds + passSeconds;
        SystemSample system;
        system.timestamp = began;
        system.usedCPUCores = 4096; // at least 80 % of any machine's processors
        return LiveSnapshot(began, {}, system, MemoryPressureLevel::normal, std::nullopt, 0,
                            LiveSnapshot::distantPast, passSeconds, std::nullopt);
    }
    void resetMeasurementWindow() override {}
    static constexpr double passSeconds = 3;
};

TEST_F(SamplingLoop, ACaptureKeepsItsOwnPaceWhenPassesTakeLong) {
    // Passes of 3 s would space the live cadence 15 s apart; the capture starts each next pass as soon as
    // the last one ends, so the 10 s round a mark in its middle holds all four.
    auto machine = std::make_shared<LoadedMachine>();
    auto services = scripted.services();
    services.sampler = machine;
    services.clock = machine;
    auto loaded = std::make_unique<TestModel>(std::move(services));
    // The machine starts at 50 s, so the mark falls at 55 s, inside a capture that runs from 50 to
    // 62.
    const IncidentMarker marker(machine->now().adding(5), "Whole Mac felt slow", std::nullopt);
    QFuture<DiagnosticCapture> capture = loaded->capture(12, marker, {});
    // The limit is real time: sleeping the usual 2 s in each of the three gaps would take 6 s and
    // miss it.
    ASSERT_TRUE(waitFor([&] { return capture.isFinished(); }, 5000));
    const DiagnosticCapture result = capture.result();
    std::vector<double> offsets;
    for (const auto& sample : result.samples)
        offsets.push_back(sample.timestamp.since(marker.date));
    // Passes begin at 50, 53, 56 and 59 s, which lie at -5, -2, 1 and 4 s from the mark. The
    // fourth ends at 62 s, exactly the deadline, so no fifth begins.
    EXPECT_EQ(offsets, (std::vector<double>{-5, -2, 1, 4}));
    const IncidentExplanation reading = IncidentExplanation::analyze(result);
    EXPECT_EQ(reading.observed,
              "At least 80% of the recorded CPU capacity was busy in multiple observations near this incident.");
    EXPECT_EQ(reading.window, "Within 10 seconds of your slow-moment marker \u00B7 4 observations");
}

TEST_F(SamplingLoop, CancellingACaptureDuringItsSleepEndsItAtOnce) {
    std::vector<double> progress;
    QFuture<DiagnosticCapture> capture = model->capture(60, std::nullopt, [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(waitFor([&] { return progress.size() == 1; })); // first pass done, now in the 2 s spacing
    capture.cancel();
    // The cancel is seen in the next turns of the event loop, not after the 2 s sleep.
    for (int turn = 0; turn < 10 && model->capturingIncident(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(model->capturingIncident());
    EXPECT_TRUE(capture.isCanceled());
    EXPECT_FALSE(model->heartbeat().running());
    // Longer than the spacing, so a timer left behind by the cancelled capture would have fired by
    // now.
    wait(2200);
    EXPECT_EQ(sampler->passes.load(), 1); // nothing more ran after the cancel
    // A new capture is accepted.
    QFuture<DiagnosticCapture> next = model->capture(0, std::nullopt, {});
    ASSERT_TRUE(waitFor([&] { return next.isFinished(); }));
    EXPECT_EQ(next.result().samples.size(), 1U);
}

TEST_F(SamplingLoop, CapturePassesKeepTheSocketsWhileAWindowShowsThePortsPage) {
    model->setInspectPorts(true);
    // The model has not been started, so showing the window causes no pass and the last entry in
    // portsAsked comes from the capture.
    model->setSurfaceVisible(QUuid::createUuid(), true);
    QFuture<DiagnosticCapture> capture = model->capture(0, std::nullopt, {});
    ASSERT_TRUE(waitFor([&] { return capture.isFinished(); }));
    std::lock_guard lock(sampler->mutex);
    EXPECT_TRUE(sampler->portsAsked.back());
}

TEST_F(SamplingLoop, APassOverThisMachinePublishesThisProcess) {
    auto services = scripted.services();
    // The real sampler in place of the scripted one, so the pass reads the processes of the
    // machine the test runs on.
    services.sampler = std::make_shared<WorkloadLiveSampler>();
    auto real = std::make_unique<TestModel>(std::move(services));
    const QFuture<void> pass = real->refresh(false);
    // A real scan depends on how many processes there are and how busy the machine is, hence a
    // limit well above the usual 10 s.
    ASSERT_TRUE(waitFor([&] { return pass.isFinished(); }, 60000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(real->state().snapshot);
    const auto& processes = real->state().snapshot->processes();
    // The test's own process is the one entry that is sure to exist on any machine during the
    // scan.
    EXPECT_TRUE(std::any_of(processes.begin(), processes.end(),
                            [](const LiveProcess& p) { return p.id().pid == ::getpid(); }));
    EXPECT_TRUE(real->state().latestEvidence);
}

} // namespace
} // namespace pv
