// The reviewed stop and the load-alert quit of the live model, on the GUI thread of an offscreen
// application, against real children of this test.

#include "live/model/process_actions.hpp"

#include "live_model_services.hpp"

#include "alerts/load_contributors.hpp"
#include "offscreen_application.hpp"
#include "process/process_control.hpp"
#include "scripted_desktop.hpp"
#include "signal_children.hpp"
#include "temp_folder.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPromise>
#include <QThread>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <semaphore>
#include <set>
#include <unistd.h>

namespace pv {
namespace {

using test::SignalChild;

LiveSnapshot snapshotOf(std::vector<LiveProcess> processes) {
    return LiveSnapshot(Date::now(), std::move(processes), SystemSample{}, MemoryPressureLevel::normal,
                        std::nullopt, 0, LiveSnapshot::distantPast, 0.05, std::nullopt);
}

// A sampled record of a real child, placed under `parent` in the process tree.
LiveProcess recordOf(const SignalChild& child, int32_t parent,
                     std::string executable = "/usr/bin/pv-worker") {
    return LiveProcess(ProcessIdentity{child.pid(), child.started()}, parent, getuid(), "worker",
                       std::move(executable), "", std::nullopt, 0, false, false, {}, false, std::nullopt,
                       std::nullopt, std::nullopt);
}

// The labels of a process of an application the desktop runs in its own unit.
LiveProcess::Labels demoLabels() {
    LiveProcess::Labels labels = LiveProcess::Labels::of("/usr/bin/pv-worker", "worker");
    labels.appPath = "/usr/share/applications/org.example.Demo.desktop";
    labels.appName = "Demo";
    labels.appId = "org.example.Demo";
    labels.appSource = LiveProcess::AppSource::unit;
    return labels;
}

// The record of a real child as such a process.
LiveProcess appRecordOf(const SignalChild& child, int32_t parent) {
    const LiveProcess::Labels labels = demoLabels();
    return LiveProcess(ProcessIdentity{child.pid(), child.started()}, parent, getuid(), "worker",
                       "/usr/bin/pv-worker", "", std::nullopt, 0, false, false, {}, false, std::nullopt,
                       std::nullopt, std::nullopt, labels);
}

// The model's side: its state, its journal, and a refresh pass that the test ends when it wants.
class ProcessActionsTest : public test::OffscreenApplicationTest {
protected:
    struct Refresh {
        bool background;
        bool performingAction; // the busy flag when the pass was asked for
    };

    LiveModelState state;
    ProcessLifecycleJournal journal;
    int saves = 0;
    std::vector<Refresh> refreshes;
    std::shared_ptr<QPromise<void>> pass;
    std::vector<int32_t> signalledOrder;
    std::set<int32_t> leftApplication;
    bool signalledOnGuiThread = false;

    ProcessActions::Services services() {
        ProcessActions::Services s =
            ProcessActions::Services::system(std::make_shared<test::ScriptedDesktop>());
        s.stop = [this](const std::vector<LiveProcess>& processes, bool force) {
            signalledOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            for (const auto& p : processes)
                signalledOrder.push_back(p.id().pid);
            return ProcessControl::stop(processes, force);
        };
        // The children carry the records of an application's processes without running in its unit: which
        // of them still belong to it is this test's to say.
        s.stopApplication = [this](const std::vector<LiveProcess>& processes, bool force) {
            for (const auto& p : processes)
                signalledOrder.push_back(p.id().pid);
            return ProcessControl::stop(processes, force, *Clock::system(), [this](const LiveProcess& p) {
                return !leftApplication.contains(p.id().pid);
            });
        };
        s.settle = std::chrono::milliseconds(1);
        return s;
    }

    std::unique_ptr<ProcessActions> make(ProcessActions::Services s) {
        ProcessActions::Hooks hooks;
        hooks.persistLifecycle = [this] { ++saves; };
        hooks.refresh = [this](bool background) {
            refreshes.push_back({background, state.performingAction});
            pass = std::make_shared<QPromise<void>>();
            pass->start();
            return pass->future();
        };
        return std::make_unique<ProcessActions>(state, journal, hooks, std::move(s));
    }

    void show(std::vector<LiveProcess> processes) {
        state.index = WorkloadIndex(processes);
        state.snapshot = snapshotOf(std::move(processes));
    }

    // Runs the event loop until `done` holds; gives up after 10 s however slow the machine.
    template <class F> static bool until(F done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 10000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    void endPass() {
        pass->finish();
        processEvents();
    }
};

TEST_F(ProcessActionsTest, AConfirmedStopSignalsTheFamilyChildrenFirstAndStaysBusyThroughItsRefresh) {
    SignalChild root, child, grandchild;
    ASSERT_TRUE(root.valid() && child.valid() && grandchild.valid());
    const LiveProcess rootRecord = recordOf(root, 1);
    show({rootRecord, recordOf(child, root.pid()), recordOf(grandchild, child.pid())});
    auto actions = make(services());
    int reviewSignals = 0, busySignals = 0;
    QObject::connect(actions.get(), &ProcessActions::reviewChanged, [&] { ++reviewSignals; });
    QObject::connect(actions.get(), &ProcessActions::performingActionChanged, [&] { ++busySignals; });

    // The row action: the row alone on the processes page, the whole session tree on the agents page.
    actions->prepareRowStop(rootRecord, LivePage::workloads);
    ASSERT_TRUE(state.review);
    EXPECT_EQ(state.review->targets, std::vector<LiveProcess>{rootRecord});
    actions->prepareRowStop(rootRecord, LivePage::agents);
    EXPECT_EQ(state.review->targets.size(), 3u);
    actions->prepareFamilies({rootRecord});
    ASSERT_TRUE(state.review);
    ASSERT_EQ(state.review->targets.size(), 3u);

    QFuture<void> stop = actions->confirmStop(false);
    EXPECT_TRUE(state.performingAction);
    EXPECT_FALSE(state.review);
    EXPECT_EQ(reviewSignals, 4);
    // A second confirmation finds no review and changes nothing.
    EXPECT_TRUE(actions->confirmStop(false).isFinished());
    // The row action does nothing while the stop runs.
    actions->prepareRowStop(rootRecord, LivePage::agents);
    EXPECT_FALSE(state.review);

    ASSERT_TRUE(until([&] { return !refreshes.empty(); }));
    EXPECT_FALSE(signalledOnGuiThread);
    const std::vector<int32_t> childrenFirst = {grandchild.pid(), child.pid(), root.pid()};
    EXPECT_EQ(signalledOrder, childrenFirst);
    ASSERT_EQ(state.outcomes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(state.outcomes[i].process.id().pid, childrenFirst[i]);
    EXPECT_EQ(journal.events().size(), 3u);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(refreshes[0].background);
    EXPECT_TRUE(refreshes[0].performingAction);
    EXPECT_FALSE(stop.isFinished());
    EXPECT_EQ(root.reap(), SIGTERM);
    EXPECT_EQ(child.reap(), SIGTERM);
    EXPECT_EQ(grandchild.reap(), SIGTERM);

    // Still in the snapshot until a pass confirms the exit.
    EXPECT_EQ(actions->outcomeText(state.outcomes[2]).toStdString(), "Signal sent; process still observed");
    endPass();
    EXPECT_TRUE(stop.isFinished());
    EXPECT_FALSE(state.performingAction);
    EXPECT_EQ(busySignals, 2);
    state.confirmedExits.insert(rootRecord.id());
    EXPECT_EQ(actions->outcomeText(state.outcomes[2]).toStdString(),
              "Exit confirmed; original process identity is gone");
}

TEST_F(ProcessActionsTest, OnlyStoppableProcessesOpenAReview) {
    SignalChild worker;
    ASSERT_TRUE(worker.valid());
    const LiveProcess workerRecord = recordOf(worker, 1);
    const LiveProcess self =
        LiveProcess(ProcessIdentity{getpid(), 1}, 1, getuid(), "self", "/usr/bin/self", "", std::nullopt, 0,
                    false, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
    show({self, workerRecord});
    auto actions = make(services());

    actions->prepare({self});
    EXPECT_FALSE(state.review);
    state.selection = {workerRecord.id(), self.id()};
    actions->prepareSelected();
    ASSERT_TRUE(state.review);
    const auto open = state.review->id;
    EXPECT_EQ(state.review->targets, std::vector<LiveProcess>{workerRecord});
    actions->prepare({self}); // nothing stoppable: the open review stays
    ASSERT_TRUE(state.review);
    EXPECT_EQ(state.review->id, open);
}

TEST_F(ProcessActionsTest, QuitSignalsTheWorkloadAndClearsTheFlagBeforeItsRefresh) {
    SignalChild root, child, replaced;
    ASSERT_TRUE(root.valid() && child.valid() && replaced.valid());
    // An agent session of three processes; the third record names another instance than the one now
    // running under its pid.
    const LiveProcess rootRecord = recordOf(root, 1, "/usr/local/bin/claude");
    const LiveProcess stale(ProcessIdentity{replaced.pid(), replaced.started() + 1}, child.pid(), getuid(),
                            "worker", "/usr/bin/pv-worker", "", std::nullopt, 0, false, false, {}, false,
                            std::nullopt, std::nullopt, std::nullopt);
    std::vector<LiveProcess> processes = {rootRecord, recordOf(child, root.pid()), stale};
    show(processes);
    const auto contributors = LoadContributors::group(processes);
    ASSERT_EQ(contributors.size(), 1u);
    ASSERT_EQ(contributors[0].kind(), LoadContributor::Kind::agent);
    auto actions = make(services());

    QFuture<QString> quit = actions->quitFromLoadAlert(contributors[0]);
    EXPECT_TRUE(state.performingAction);
    ASSERT_TRUE(until([&] { return !refreshes.empty(); }));
    EXPECT_FALSE(refreshes[0].performingAction);
    EXPECT_TRUE(refreshes[0].background); // no window is visible
    EXPECT_EQ(signalledOrder, (std::vector<int32_t>{replaced.pid(), child.pid(), root.pid()}));
    EXPECT_EQ(state.outcomes.size(), 3u);
    EXPECT_EQ(journal.events().size(), 2u);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(quit.isFinished());
    // The pass after the stop finds only the process that took over the stale record's id.
    show({recordOf(replaced, 1)});
    endPass();
    ASSERT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.result().toStdString(), "Stop requested for Claude session (2 of 3 processes).");
    EXPECT_TRUE(replaced.running());
    EXPECT_EQ(root.reap(), SIGTERM);
    EXPECT_EQ(child.reap(), SIGTERM);

    // With a window visible the closing pass is a foreground pass.
    SignalChild single;
    ASSERT_TRUE(single.valid());
    state.visibleSurfaces.insert("main");
    const auto one = LoadContributors::group({recordOf(single, 1)});
    quit = actions->quitFromLoadAlert(one[0]);
    ASSERT_TRUE(until([&] { return refreshes.size() == 2; }));
    EXPECT_FALSE(refreshes[1].background);
    endPass();
    EXPECT_EQ(quit.result().toStdString(), "Stop requested for worker (1 of 1 process).");
}

// An application the desktop runs is quit as it runs when the quit is taken: every process of it and its
// user, whatever the parent, and the note says what the pass after the stop still finds of it.
TEST_F(ProcessActionsTest, QuitStopsEveryProcessOfADesktopAppAndSaysWhatStillRuns) {
    SignalChild main, renderer, second, late;
    ASSERT_TRUE(main.valid() && renderer.valid() && second.valid() && late.valid());
    const LiveProcess mainRecord = appRecordOf(main, 1);
    const LiveProcess rendererRecord = appRecordOf(renderer, main.pid());
    // The alert was raised while only the first launch ran; a second launch has started since.
    const auto workload = LoadContributors::group({mainRecord, rendererRecord});
    ASSERT_EQ(workload.size(), 1u);
    show({mainRecord, rendererRecord, appRecordOf(second, 1)});
    auto actions = make(services());

    QFuture<QString> quit = actions->quitFromLoadAlert(workload[0].detached());
    ASSERT_TRUE(until([&] { return !refreshes.empty(); }));
    EXPECT_EQ(signalledOrder, (std::vector<int32_t>{second.pid(), renderer.pid(), main.pid()}));
    // A helper the application started meanwhile is still there.
    show({appRecordOf(late, 1)});
    endPass();
    ASSERT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.result().toStdString(), "Stop requested for Demo (3 of 3 processes); 1 still running.");
    EXPECT_EQ(main.reap(), SIGTERM);
    EXPECT_EQ(renderer.reap(), SIGTERM);
    EXPECT_EQ(second.reap(), SIGTERM);
    EXPECT_TRUE(late.running());
}

// A process that has left the application since the pass (a terminal moves a shell it started into a scope
// of its own) is left out of the stop and counted as such; a helper of the application that took another
// user's id, which no stop reaches, still counts as running, and another user's own launch of it does not.
TEST_F(ProcessActionsTest, QuitLeavesOutWhatHasLeftTheAppAndCountsItsOtherUsersHelpers) {
    SignalChild main, shell;
    ASSERT_TRUE(main.valid() && shell.valid());
    const LiveProcess mainRecord = appRecordOf(main, 1);
    const LiveProcess shellRecord = appRecordOf(shell, main.pid());
    const uint32_t other = getuid() + 1;
    const auto record = [](int32_t pid, int32_t parent, uint32_t uid, bool inApp) {
        const LiveProcess::Labels labels = inApp ? demoLabels() : LiveProcess::Labels::of("/usr/bin/pv-worker", "worker");
        return LiveProcess(ProcessIdentity{pid, 1'700'000'000'000'000}, parent, uid, "worker", "/usr/bin/pv-worker",
                           "", std::nullopt, 0, false, false, {}, false, std::nullopt, std::nullopt, std::nullopt,
                           labels);
    };
    const LiveProcess helper = record(999990, main.pid(), other, true);
    const LiveProcess theirSession = record(999992, 1, other, false);
    const LiveProcess theirLaunch = record(999991, theirSession.id().pid, other, true);
    show({mainRecord, shellRecord, helper, theirSession, theirLaunch});
    const auto workloads = LoadContributors::group(state.snapshot->processes());
    const auto demo = std::find_if(workloads.begin(), workloads.end(),
                                   [&](const LoadContributor& w) { return w.owner().id() == mainRecord.id(); });
    ASSERT_NE(demo, workloads.end());
    leftApplication = {shell.pid()};
    auto actions = make(services());

    QFuture<QString> quit = actions->quitFromLoadAlert(demo->detached());
    ASSERT_TRUE(until([&] { return !refreshes.empty(); }));
    EXPECT_EQ(signalledOrder, (std::vector<int32_t>{shell.pid(), main.pid()}));
    ASSERT_EQ(state.outcomes.size(), 2u);
    EXPECT_EQ(state.outcomes[0].message, "Skipped: no longer part of the app");
    // The pass after the stop: the helper, orphaned, runs below the user's manager; the shell still carries
    // the application's name until its groups are read again.
    const LiveProcess userManager = record(999993, 1, getuid(), false);
    show({userManager, shellRecord, record(999990, userManager.id().pid, other, true), theirSession, theirLaunch});
    endPass();
    ASSERT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.result().toStdString(),
              "Stop requested for Demo (1 of 2 processes); 1 left out, no longer part of the app; 1 still running.");
    EXPECT_EQ(main.reap(), SIGTERM);
    EXPECT_TRUE(shell.running());
}

TEST_F(ProcessActionsTest, RefusedQuitsChangeNothing) {
    SignalChild worker;
    ASSERT_TRUE(worker.valid());
    const LiveProcess workerRecord = recordOf(worker, 1);
    show({workerRecord});
    auto actions = make(services());
    const auto workload = LoadContributors::group({workerRecord});
    const LiveProcess self(ProcessIdentity{getpid(), 1}, 1, getuid(), "self", "/usr/bin/self", "",
                           std::nullopt, 0, false, false, {}, false, std::nullopt, std::nullopt,
                           std::nullopt);
    const auto protectedWorkload = LoadContributors::group({self});

    actions->prepare({workerRecord});
    QFuture<QString> quit = actions->quitFromLoadAlert(workload[0]);
    ASSERT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.result().toStdString(), "Another stop is under review. Open PulseVorix to continue.");
    EXPECT_TRUE(state.review); // left open
    state.review.reset();

    quit = actions->quitFromLoadAlert(protectedWorkload[0]);
    ASSERT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.result().toStdString(), "self is protected and was not quit.");
    EXPECT_FALSE(state.performingAction);
    EXPECT_TRUE(refreshes.empty());
    EXPECT_TRUE(journal.events().empty());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(worker.running());
}

TEST_F(ProcessActionsTest, AStopAndAQuitNeverOverlap) {
    SignalChild first, second;
    ASSERT_TRUE(first.valid() && second.valid());
    const LiveProcess firstRecord = recordOf(first, 1), secondRecord = recordOf(second, 1);
    show({firstRecord, secondRecord});
    auto actions = make(services());

    // A quit runs; meanwhile a review opens from the selection (that road does not look at the flag).
    QFuture<QString> quit = actions->quitFromLoadAlert(LoadContributors::group({firstRecord})[0]);
    state.selection = {secondRecord.id()};
    actions->prepareSelected();
    ASSERT_TRUE(state.review);
    // Its confirmation is refused while the quit runs, and the review stays open for later.
    EXPECT_TRUE(actions->confirmStop(false).isFinished());
    EXPECT_TRUE(state.review);
    // A second quit is refused too.
    EXPECT_EQ(actions->quitFromLoadAlert(LoadContributors::group({secondRecord})[0]).result().toStdString(),
              "Another stop is under review. Open PulseVorix to continue.");
    ASSERT_TRUE(until([&] { return !refreshes.empty(); }));
    endPass();
    ASSERT_TRUE(quit.isFinished());
    EXPECT_TRUE(second.running());

    // Once the quit is over the review can be confirmed.
    QFuture<void> stop = actions->confirmStop(false);
    EXPECT_TRUE(state.performingAction);
    ASSERT_TRUE(until([&] { return refreshes.size() == 2; }));
    endPass();
    EXPECT_TRUE(stop.isFinished());
    EXPECT_EQ(second.reap(), SIGTERM);
}

TEST_F(ProcessActionsTest, AnApplicationIsAskedToQuitWhenTheDesktopKnowsItsBundle) {
    const test::TempFolder folder("pv-actions");
    const auto bundle = folder / "Editor.app";
    std::filesystem::create_directories(bundle);
    SignalChild editor;
    ASSERT_TRUE(editor.valid());
    const LiveProcess owner = recordOf(editor, 1, (bundle / "Contents/MacOS/Editor").string());
    show({owner});
    const auto workload = LoadContributors::group({owner});
    ASSERT_EQ(workload[0].kind(), LoadContributor::Kind::app);

    // A desktop that knows the editor's bundle (Linux desktops never do).
    auto desktop = std::make_shared<test::ScriptedDesktop>();
    desktop->running[editor.pid()].bundlePath = bundle.string();
    auto s = services();
    s.desktop = desktop;
    const Date asked = Date::fromUnix(1'700'000'123);
    s.clock = std::make_shared<ManualClock>(asked);
    auto actions = make(s);

    for (const bool accept : {true, false}) {
        desktop->acceptsQuit = accept;
        const std::size_t before = journal.events().size();
        QFuture<QString> quit = actions->quitFromLoadAlert(workload[0]);
        ASSERT_TRUE(until([&] { return refreshes.size() == (accept ? 1u : 2u); }));
        endPass();
        ASSERT_TRUE(quit.isFinished());
        EXPECT_EQ(quit.result().toStdString(), accept ? "Asked Editor to quit. It may ask you to save first."
                                                      : "Linux did not accept the quit request for Editor.");
        EXPECT_EQ(journal.events().size(), before + (accept ? 1 : 0));
    }
    EXPECT_EQ(desktop->quitRequests, (std::vector<int32_t>{editor.pid(), editor.pid()}));
    EXPECT_EQ(journal.events()[0].text, "Quit request from a load alert sent to PID " +
                                            std::to_string(editor.pid()) + "; exit not yet confirmed.");
    EXPECT_EQ(journal.events()[0].date, asked); // dated by the model's clock
    EXPECT_TRUE(signalledOrder.empty()); // no signal on this path
    EXPECT_TRUE(state.outcomes.empty());
    EXPECT_TRUE(editor.running());

    // Without a desktop session nobody can be asked: the application's process is signalled.
    auto headless = services();
    headless.desktop = nullptr;
    auto withoutDesktop = make(headless);
    QFuture<QString> quit = withoutDesktop->quitFromLoadAlert(workload[0]);
    ASSERT_TRUE(until([&] { return refreshes.size() == 3; }));
    show({}); // the pass after the stop no longer finds it
    endPass();
    EXPECT_EQ(quit.result().toStdString(), "Stop requested for Editor (1 of 1 process).");
    EXPECT_EQ(editor.reap(), SIGTERM);
}

TEST_F(ProcessActionsTest, SignallingAHundredChildrenLeavesTheGuiThreadFree) {
    std::vector<std::unique_ptr<SignalChild>> children;
    std::vector<LiveProcess> records;
    for (int i = 0; i < 100; ++i) {
        children.push_back(std::make_unique<SignalChild>());
        ASSERT_TRUE(children.back()->valid());
        records.push_back(recordOf(*children.back(), 1));
    }
    show(records);
    // The worker waits until the GUI thread, back in its event loop, lets it go.
    auto release = std::make_shared<std::binary_semaphore>(0);
    auto s = services();
    auto signal = s.stop;
    s.stop = [release, signal](const std::vector<LiveProcess>& processes, bool force) {
        release->acquire();
        return signal(processes, force);
    };
    auto actions = make(s);

    actions->prepare(records);
    QFuture<void> stop = actions->confirmStop(false);
    bool guiTurned = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { guiTurned = true; }, Qt::QueuedConnection);
    processEvents();
    EXPECT_TRUE(guiTurned);
    release->release();
    ASSERT_TRUE(until([&] { return !refreshes.empty(); }));
    EXPECT_FALSE(signalledOnGuiThread);
    EXPECT_EQ(std::count_if(state.outcomes.begin(), state.outcomes.end(),
                            [](const StopResult& r) { return r.signalSent; }),
              100);
    endPass();
    EXPECT_TRUE(stop.isFinished());
    for (auto& c : children)
        EXPECT_EQ(c->reap(), SIGTERM);
}

} // namespace
} // namespace pv

namespace pv {
namespace {

TEST_F(ProcessActionsTest, TheLiveModelStopsThroughItsActions) {
    test::ScriptedServices scripted;
    test::TestLiveModel model(scripted.services());
    SignalChild child;
    ASSERT_TRUE(child.valid());
    const LiveProcess record = recordOf(child, 1);
    model.editableState().snapshot = snapshotOf({record});
    model.editableState().index = WorkloadIndex({record});
    int review = 0, outcomes = 0, busy = 0;
    QObject::connect(&model, &LiveViewModel::reviewChanged, [&] { ++review; });
    QObject::connect(&model, &LiveViewModel::outcomesChanged, [&] { ++outcomes; });
    QObject::connect(&model, &LiveViewModel::performingActionChanged, [&] { ++busy; });

    model.prepareRowStop(record, LivePage::workloads);
    ASSERT_TRUE(model.state().review);
    model.dismissReview();
    EXPECT_FALSE(model.state().review);
    model.prepare({record});
    QFuture<void> stop = model.confirmStop(true);
    EXPECT_TRUE(model.state().performingAction);
    ASSERT_TRUE(until([&] { return stop.isFinished(); }));
    EXPECT_FALSE(model.state().performingAction);
    EXPECT_EQ(review, 4);
    EXPECT_EQ(outcomes, 1);
    EXPECT_EQ(busy, 2);
    ASSERT_EQ(model.state().outcomes.size(), 1u);
    // The refresh pass after the stop found the killed child gone (a zombie counts as gone) and confirmed it.
    EXPECT_EQ(model.outcomeText(model.state().outcomes[0]).toStdString(),
              "Exit confirmed; original process identity is gone");
    EXPECT_TRUE(model.state().confirmedExits.contains(record.id()));
    EXPECT_EQ(child.reap(), SIGKILL);
}

} // namespace
} // namespace pv
