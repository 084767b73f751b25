// The inspector as a person sees it: what each page shows, the stop area against the review button while an
// action runs, the endpoint copy, closing, and the understanding panel's checks kept per process instance.

#include "live/inspector/process_inspector_view.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace pv {
namespace {

using test::Proc;

// A check that waits until the test lets it answer.
struct Gate {
    // The flag is set under the mutex that wait checks it with, so a waiter cannot miss the
    // wake-up. Nothing sets it back: once open, the gate lets later waiters through at once.
    void open() {
        std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    // Blocks the calling thread without a time limit. The predicate covers both a spurious wake-up
    // and a gate opened before anyone waited.
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return opened; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

// Fixture around one live model with a small process family. Checks made by gatedChecks run on the
// fixture's pool and stay there until a gate opens, so a test that starts one has to open its gate
// before teardown.
class InspectorTest : public test::OffscreenApplicationTest {
protected:
    // The clock is set before the snapshot is taken from it. The processes form the chain zsh 10,
    // node 11, esbuild 12, and the test's own pid is added so that the restriction on the
    // monitoring process itself can be met.
    InspectorTest() {
        scripted.now = Date::fromUnix(1'800'000'000);
        std::vector<Proc> procs{
            {.pid = 10, .name = "zsh", .directory = "/home/me/shop", .cpu = 1},
            {.pid = 11, .parent = 10, .started = 1'700'000'000'000'001, .name = "node", .cpu = 2,
             .ports = {test::tcp(8080, "::1"), test::tcp(3000, "0.0.0.0")}},
            {.pid = 12, .parent = 11, .started = 1'700'000'000'000'002, .name = "esbuild"},
            {.pid = static_cast<std::int32_t>(getpid()), .name = "pulsevorix", .cpu = 1},
        };
        live.publishSnapshot(test::snapshotAt(scripted.now, procs));
    }
    // Checks on the pool use the gates and the scan counter through this. Those members are
    // declared after the pool and so destroyed before it, which is why the wait has to happen
    // here, while they still exist.
    ~InspectorTest() override { pool.waitForDone(); }

    // Looks in the snapshot the model holds now, so after each publish the tests call it again
    // instead of keeping an earlier result. An unknown pid throws, which fails the test at the
    // lookup.
    const LiveProcess& process(std::int32_t pid) {
        for (const LiveProcess& p : live.state().snapshot->processes())
            if (p.id().pid == pid) return p;
        throw std::logic_error("no such pid");
    }

    // Checks whose answers the test releases; both run on the test's own pool.
    ProcessUnderstandingView::Checks gatedChecks() {
        // Neither gated check looks at its stop token, so only its gate ends the wait. That lets a
        // test bring in an answer after the panel that asked for it is gone.
        return {.validate = [this](const LiveProcess&, std::stop_token) {
                    validationGate->wait();
                    ProcessCodeIdentity identity;
                    identity.status = ProcessCodeIdentity::Status::developer;
                    identity.team = "TEAM1";
                    return identity;
                },
                .scan = [this](const LiveProcess&, std::stop_token) {
                    scanGate->wait();
                    ProcessMetadata metadata;
                    // The first scan to get through answers 1, the next 2. The counter is atomic
                    // because it is raised on pool threads.
                    metadata.checked = ++scans;
                    return metadata;
                },
                .openStartupItems = [this] { ++startupItemsOpened; },
                .pool = &pool};
    }

    // Has to stay ahead of live, whose initializer calls scripted.services(); members are
    // initialized in the order they are declared.
    test::ScriptedServices scripted;
    test::TestLiveModel live{scripted.services()};
    QThreadPool pool;
    std::shared_ptr<Gate> validationGate = std::make_shared<Gate>();
    // Separate from the validation gate, so that a test can let the scan finish while a validation
    // stays blocked.
    std::shared_ptr<Gate> scanGate = std::make_shared<Gate>();
    std::atomic<int> scans{0};
    // A plain int is enough: it is raised inside the button's click and read on the same thread.
    int startupItemsOpened = 0;
};

// Builds a new inspector for each page over the same process, so differences in the texts and
// buttons come from the page alone.
TEST_F(InspectorTest, EachPageShowsItsItems) {
    for (const LivePage page : {LivePage::workloads, LivePage::ports, LivePage::agents, LivePage::memory}) {
        ProcessInspectorView inspector(live, page);
        // Process 11 has a parent, a child and two ports, so each of the sections checked below
        // has something to show.
        inspector.inspect(process(11));
        const QStringList texts = inspector.shownTexts();
        const bool review = page == LivePage::ports || page == LivePage::agents;
        // The inspector is never shown here, so isVisible would be false for everything.
        // isVisibleTo asks whether the button would appear if the inspector did.
        EXPECT_EQ(inspector.reviewButton()->isVisibleTo(&inspector), review) << enumText(page);
        EXPECT_EQ(texts.contains(QStringLiteral("Root process only \u00b7 not the combined agent family")),
                  page == LivePage::agents);
        if (review) {
            EXPECT_EQ(inspector.reviewButton()->text(), page == LivePage::agents ? QStringLiteral("Review agent stop\u2026")
                                                                                 : QStringLiteral("Review process stop\u2026"));
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("Parent: zsh (10)")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Ports \u00b7 2")));
        // The family counts the process itself and its child, 11 and 12. The parent, 10, is named
        // on its own line and not counted.
        EXPECT_TRUE(texts.contains(QStringLiteral("Process family \u00b7 2")));
        EXPECT_TRUE(texts.contains(QStringLiteral("\u21b3 esbuild")));
        EXPECT_TRUE(texts.contains(QStringLiteral("PID 11 \u00b7 2.0% CPU")));
    }
}

TEST_F(InspectorTest, ReviewButtonWaitsForARunningActionWhileTheStopAreaStays) {
    ProcessInspectorView inspector(live, LivePage::ports);
    inspector.inspect(process(11));
    EXPECT_TRUE(inspector.reviewButton()->isEnabled());
    EXPECT_EQ(inspector.reviewButton()->toolTip(), QStringLiteral("Review exact targets; normal termination is the default."));
    EXPECT_TRUE(inspector.stopFamilyButton()->isVisibleTo(&inspector));

    // Writing through editableState changes the value without telling anyone, so the signal has to
    // be emitted by hand for the inspector to update its buttons.
    live.editableState().performingAction = true;
    emit live.performingActionChanged();
    EXPECT_FALSE(inspector.reviewButton()->isEnabled());
    EXPECT_TRUE(inspector.stopProcessButton()->isEnabled());
    EXPECT_TRUE(inspector.stopFamilyButton()->isEnabled());
    live.editableState().performingAction = false;

    // The family stop takes the family as the newest pass has it.
    live.publishSnapshot(test::snapshotAt(
        scripted.now, {{.pid = 10, .name = "zsh"},
                       {.pid = 11, .parent = 10, .started = 1'700'000'000'000'001, .name = "node"},
                       {.pid = 12, .parent = 11, .started = 1'700'000'000'000'002, .name = "esbuild"},
                       {.pid = 13, .parent = 11, .started = 1'700'000'000'000'003, .name = "vite"}}));
    // The inspector was not asked to inspect again after the new pass, so pid 13 can only come
    // from the model's current snapshot. Process 11 keeps its start time there and is therefore
    // still the same process.
    inspector.stopFamilyButton()->click();
    ASSERT_TRUE(live.state().review);
    std::vector<std::int32_t> targets;
    for (const LiveProcess& p : live.state().review->targets) targets.push_back(p.id().pid);
    // The order of the targets is not part of what is checked, so they are sorted before the
    // comparison. The parent, 10, must not be among them.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::int32_t>{11, 12, 13}));
}

TEST_F(InspectorTest, OwnProcessOnPortsShowsTheRestrictionAndNoStopButtons) {
    ProcessInspectorView inspector(live, LivePage::ports);
    // The fixture's snapshot holds an entry with the pid of the running test, which is what makes
    // this the application's own process.
    inspector.inspect(process(getpid()));
    EXPECT_TRUE(inspector.shownTexts().contains(QStringLiteral("PulseVorix is monitoring this process")));
    EXPECT_FALSE(inspector.stopProcessButton()->isVisibleTo(&inspector));
    EXPECT_FALSE(inspector.stopFamilyButton()->isVisibleTo(&inspector));
    // Unlike the two stop buttons, the review button is judged by its enabled state, and its
    // tooltip then gives the reason instead of the usual hint.
    EXPECT_FALSE(inspector.reviewButton()->isEnabled());
    EXPECT_EQ(inspector.reviewButton()->toolTip(), QStringLiteral("PulseVorix is monitoring this process"));
    EXPECT_FALSE(inspector.openFolderButton()->isVisibleTo(&inspector));
}

TEST_F(InspectorTest, CopyWritesTheBracketedEndpointAndCloseClearsTheSelection) {
    ProcessInspectorView inspector(live, LivePage::workloads);
    inspector.inspect(process(11));
    const auto copies = inspector.copyButtons();
    // One button for each of the two listening ports of process 11.
    ASSERT_EQ(copies.size(), 2u);
    QToolButton* ipv6 = nullptr;
    // The button is found by its accessible name, so the test does not depend on the order of the
    // ports. The brackets keep the colons of an IPv6 address apart from the one before the port.
    for (QToolButton* b : copies)
        if (b->accessibleName() == QStringLiteral("Copy TCP endpoint [::1]:8080")) ipv6 = b;
    ASSERT_NE(ipv6, nullptr);
    EXPECT_EQ(ipv6->toolTip(), QStringLiteral("Copy [::1]:8080"));
    // A known text is put there first, so the comparison below cannot pass on something already in
    // the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    ipv6->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[::1]:8080"));
    EXPECT_TRUE(inspector.shownTexts().contains(QStringLiteral("Non-loopback bind")));
    EXPECT_TRUE(inspector.shownTexts().contains(QStringLiteral(
        "A non-loopback bind can accept traffic on a network interface. Firewall and routing determine reachability.")));

    // The selection belongs to the model, not to the inspector, so it is set there and the effect
    // of closing is read back from there.
    live.setSelection({process(11).id()});
    inspector.closeButton()->click();
    EXPECT_TRUE(live.state().selection.empty());
}

TEST_F(InspectorTest, PanelKeepsItsResultsAcrossPassesAndStartsAfreshForAnotherProcess) {
    ProcessInspectorView inspector(live, LivePage::workloads);
    // Set before the first inspect, so that the panel it creates already has the gated checks.
    inspector.setChecksFactory([this] { return gatedChecks(); });
    inspector.inspect(process(11));
    ProcessUnderstandingView* panel = inspector.understanding();

    // Scan: the button sequence, and a recheck keeps the earlier result until it completes.
    QSignalSpy scanned(panel, &ProcessUnderstandingView::startupShown);
    EXPECT_EQ(panel->startupButton()->text(), QStringLiteral("Inspect startup metadata"));
    panel->startupButton()->click();
    EXPECT_EQ(panel->startupButton()->text(), QStringLiteral("Inspecting\u2026"));
    EXPECT_FALSE(panel->startupButton()->isEnabled());
    // Opened only after the button's busy state was checked, so the scan was certainly still
    // running then. The gate stays open, and the scan further down answers without another
    // release.
    scanGate->open();
    // wait runs the event loop, through which the answer from the pool thread gets to the panel.
    ASSERT_TRUE(scanned.wait(5000));
    EXPECT_EQ(panel->startupButton()->text(), QStringLiteral("Recheck metadata"));
    // The gated scan returns metadata without any match, which gives this wording.
    EXPECT_TRUE(panel->shownTexts().contains(QStringLiteral("Observed running now \u00b7 no exact startup policy match")));

    // A new pass over the same process keeps the panel and its result.
    live.publishSnapshot(test::snapshotAt(scripted.now.adding(5),
                                          {{.pid = 11, .started = 1'700'000'000'000'001, .name = "node", .cpu = 9}}));
    // Pid and start time are as before and only the CPU reading differs, 9 instead of 2, so this
    // counts as the same process instance.
    inspector.inspect(process(11));
    EXPECT_EQ(inspector.understanding(), panel);
    EXPECT_TRUE(panel->state().metadata().has_value());

    // A validation still running when another process is inspected is dropped with its panel.
    panel->validateButton()->click();
    // The validation gate has not been opened yet, so this check is sure to be still waiting when
    // the other process is inspected.
    EXPECT_EQ(panel->validateButton()->text(), QStringLiteral("Validating\u2026"));
    live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 11, .started = 1'700'000'000'000'001, .name = "node"},
                                                         {.pid = 20, .name = "other"}}));
    // The raw panel pointer must not be used after the next inspect. A QPointer turns null when
    // its object is destroyed, so it can be asked safely.
    const QPointer<ProcessUnderstandingView> earlier(panel);
    inspector.inspect(process(20));
    ProcessUnderstandingView* fresh = inspector.understanding();
    // No events have been processed since inspect, so the old panel must be destroyed within that
    // call and not at some later turn of the event loop.
    EXPECT_TRUE(earlier.isNull());
    // Lets the abandoned validation finish now. Waiting for the pool and then processing events
    // gives a late answer every chance to arrive before the new panel is checked for being empty.
    validationGate->open();
    pool.waitForDone();
    processEvents();
    EXPECT_FALSE(fresh->state().identity());
    EXPECT_FALSE(fresh->state().metadata());
    EXPECT_EQ(fresh->validateButton()->text(), QStringLiteral("Validate running code"));
    EXPECT_EQ(fresh->startupButton()->text(), QStringLiteral("Inspect startup metadata"));

    // Coming back to the first process shows its panel without results again, and so does reopening the
    // inspector on the same process.
    inspector.inspect(process(11));
    EXPECT_FALSE(inspector.understanding()->state().metadata());
    // The spy is created after the click. That works because the answer is shown from the event
    // loop, which runs again only in the wait below.
    inspector.understanding()->startupButton()->click();
    QSignalSpy rescanned(inspector.understanding(), &ProcessUnderstandingView::startupShown);
    ASSERT_TRUE(rescanned.wait(5000));
    // Clearing removes the panel, so the next inspect builds a new one even though the process is
    // the same.
    inspector.clear();
    EXPECT_EQ(inspector.understanding(), nullptr);
    inspector.inspect(process(11));
    EXPECT_FALSE(inspector.understanding()->state().metadata());
}

TEST_F(InspectorTest, ClosingTheInspectorStopsAStartupScanInProgress) {
    ProcessInspectorView inspector(live, LivePage::workloads);
    // Written on the pool thread and read on the test's thread, hence atomic.
    std::atomic<bool> started{false}, sawStop{false};
    inspector.setChecksFactory([&] {
        ProcessUnderstandingView::Checks checks = gatedChecks();
        // A scan that only ends early when its stop is asked for; without it the wait runs out and says so.
        checks.scan = [&](const LiveProcess&, std::stop_token stop) {
            started = true;
            std::mutex mutex;
            // Only condition_variable_any has waits that take a stop token; the plain
            // condition_variable does not.
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            // The predicate is never true, so the wait ends either on a stop request or after 30
            // seconds. In the second case stop_requested is false and the test fails instead of
            // hanging.
            wake.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; });
            sawStop = stop.stop_requested();
            return ProcessMetadata{};
        };
        return checks;
    });
    inspector.inspect(process(11));
    inspector.understanding()->startupButton()->click();
    while (!started) std::this_thread::yield();
    // The loop above has seen the scan begin, so this closes the inspector on a running scan and
    // not on one still queued.
    inspector.clear();
    // The scan writes to locals of this test, so it must be over before sawStop is read and before
    // they go out of scope.
    pool.waitForDone();
    EXPECT_TRUE(sawStop);
}

TEST_F(InspectorTest, ValidationResultAndStartupItems) {
    ProcessInspectorView inspector(live, LivePage::workloads);
    inspector.setChecksFactory([this] { return gatedChecks(); });
    inspector.inspect(process(10));
    ProcessUnderstandingView* panel = inspector.understanding();
    QSignalSpy validated(panel, &ProcessUnderstandingView::validationShown);
    // Opened before the click: the validation's result matters here, not its busy state.
    validationGate->open();
    panel->validateButton()->click();
    ASSERT_TRUE(validated.wait(5000));
    const QStringList texts = panel->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Developer code identity validated")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Team: TEAM1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Valid code is not proof of safety or necessity.")));
    // The label returns to its first wording, whereas the startup button changes to a recheck
    // label once it has a result.
    EXPECT_EQ(panel->validateButton()->text(), QStringLiteral("Validate running code"));
    panel->startupItemsButton()->click();
    EXPECT_EQ(startupItemsOpened, 1);
}

TEST_F(InspectorTest, LinuxChecksAnswerUnavailableAndFindNoPolicy) {
    ProcessInspectorView inspector(live, LivePage::workloads);
    // No checks factory is set, so the panel runs the product's own checks, on a process that
    // really exists: the test itself.
    inspector.inspect(process(getpid()));
    ProcessUnderstandingView* panel = inspector.understanding();
    QSignalSpy validated(panel, &ProcessUnderstandingView::validationShown);
    QSignalSpy scanned(panel, &ProcessUnderstandingView::startupShown);
    panel->validateButton()->click();
    panel->startupButton()->click();
    // Both checks run side by side, and waiting for one may already deliver the other. wait only
    // notices a further signal, so the count is looked at first.
    ASSERT_TRUE(validated.count() > 0 || validated.wait(5000));
    ASSERT_TRUE(scanned.count() > 0 || scanned.wait(5000));
    const QStringList texts = panel->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Code identity could not be validated")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Unavailable evidence does not establish that the code is invalid.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Observed running now \u00b7 no exact startup policy match")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "No exact executable match found in the checked launch configurations. This does not mean automatic startup "
        "is disabled.")));
}

TEST_F(InspectorTest, TheStartupCheckFindsTheAutostartEntryThatStartsTheProgram) {
    // The product's checks over this user's folders, here a private config home holding an autostart entry
    // for the inspected program, as App access finds it.
    test::TempFolder config;
    config.write("autostart/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=/usr/bin/tool --tray\n");
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The isNull test below relies on this to restore the right state.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    ProcessInspectorView inspector(live, LivePage::workloads);
    // The variable is put back before the scan starts, so the private folder must be picked up by
    // the time this call returns.
    inspector.inspect(process(12));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    ProcessUnderstandingView* panel = inspector.understanding();
    QSignalSpy scanned(panel, &ProcessUnderstandingView::startupShown);
    panel->startupButton()->click();
    // This scan reads real folders on the machine, so it gets a longer limit than the gated ones.
    ASSERT_TRUE(scanned.count() > 0 || scanned.wait(30000));
    // The group has no meta-object of its own, so it is told apart by its type.
    for (QWidget* child : panel->findChildren<QWidget*>())
        if (auto* group = dynamic_cast<DisclosureGroup*>(child)) group->setExpanded(true);
    const QStringList texts = panel->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Configured and observed running now"))) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Matching launch files \u00b7 1 match")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Your autostart entry")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Starts at login")));
    // The full path inside the temporary folder shows that the match is this test's entry and not
    // one that the machine happens to have.
    EXPECT_TRUE(texts.contains(QString::fromStdString((config.path() / "autostart/tool.desktop").string())));
    // How many files were checked depends on the machine, so only the fixed parts of the sentence
    // are compared.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Checked ")) && t.contains(QStringLiteral(" files \u00b7 "));
    }));
}

} // namespace
} // namespace pv
