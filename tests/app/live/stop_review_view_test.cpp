// The stop review sheet: its texts, the force toggle, Escape, Return, the target lines, and a confirmed stop
// from the sheet through the live model to a scripted process control.

#include "live/review/stop_review_presenter.hpp"
#include "live/review/stop_review_view.hpp"

#include "common/date_text.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "theme/vorix_button.hpp"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <mutex>

namespace pv {
namespace {

using test::Proc;

// Drives the stop review sheet against a live model whose stop service is replaced by a recorder,
// so a confirmed stop can be judged by the pids and the force flag handed over. The constructor
// publishes a snapshot of a three-process family at a fixed clock time. Tests then either build a
// view straight from a review or prepare one on the model and let a presenter open the sheet. Keys
// and clicks go to the widgets, and the effects are read back from the model's state and the
// recorder.
class StopReviewTest : public test::OffscreenApplicationTest {
protected:
    struct StopCall {
        // Kept in the order the service received them, which is the order of stopping.
        std::vector<std::int32_t> pids;
        bool force;
    };

    StopReviewTest() {
        // Every start time in these tests is measured against this second; 1'800'000'001 counts as
        // the future.
        scripted.now = Date::fromUnix(1'800'000'000);
        live.publishSnapshot(test::snapshotAt(scripted.now, family));
    }

    LiveViewModel::Services services() {
        LiveViewModel::Services s = scripted.services();
        // Stands in for the signal road: notes what it was asked, signals nothing.
        s.stopProcesses = [this](const std::vector<LiveProcess>& targets, bool force) {
            std::vector<StopResult> results;
            StopCall call{{}, force};
            for (const LiveProcess& p : targets) {
                call.pids.push_back(p.id().pid);
                // Reports only that a stop was requested, so the model receives an outcome without
                // any process having ended.
                results.push_back({p, "Stop requested; checking exit", true, scripted.now});
            }
            // The recorder may be called off the test's thread, so the list is changed and copied
            // only under the lock.
            const std::lock_guard lock(callsMutex);
            calls.push_back(std::move(call));
            return results;
        };
        return s;
    }

    std::vector<StopCall> stopCalls() {
        // Returns a copy, so the caller can inspect it after the lock is released.
        const std::lock_guard lock(callsMutex);
        return calls;
    }

    // Runs the event loop until `done` holds; gives up after 10 s however slow the machine.
    template <class F> static bool until(F done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            // Checked only after the condition failed, so a condition that comes true during the
            // last round still counts as success.
            if (timer.elapsed() > 10000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    static QStringList texts(const QWidget* line) {
        QStringList shown;
        // The search covers nested labels in the order of the widget tree. Tests pick entries by
        // index and by last(), so a label added to a line shifts those positions.
        for (const QLabel* label : line->findChildren<QLabel*>()) shown << label->text();
        return shown;
    }

    // An agent session: a shell, its tool and the tool's helper.
    const std::vector<Proc> family{
        {.pid = 40, .parent = 1, .name = "zsh", .executable = "/usr/bin/zsh", .directory = "/home/me/work"},
        {.pid = 41, .parent = 40, .name = "node", .executable = "/usr/bin/node", .directory = "/home/me/work"},
        {.pid = 42, .parent = 41, .name = "esbuild", .executable = "/usr/bin/esbuild", .directory = "/home/me/work"},
    };
    test::ScriptedServices scripted;
    std::mutex callsMutex;
    std::vector<StopCall> calls;
    // Must stay the last member: its initialiser calls services(), which reads scripted, and the
    // stop function it receives writes to callsMutex and calls. Being last, it is also destroyed
    // before them.
    test::TestLiveModel live{services()};
};

TEST_F(StopReviewTest, TextsFollowTheCountAndTheForceToggle) {
    live.prepare({family[0].build()});
    StopReviewView one(live, *live.state().review);
    EXPECT_EQ(one.titleLabel()->text(), QStringLiteral("Stop 1 process?"));
    EXPECT_EQ(one.stopButton()->text(), QStringLiteral("Stop 1"));
    EXPECT_EQ(one.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(one.forceToggle()->text(), QStringLiteral("Force stop (SIGKILL)"));
    EXPECT_FALSE(one.force());
    const QString term = QStringLiteral(
        "Requests termination with SIGTERM. Processes that remain running are reported after the action.");
    EXPECT_EQ(one.effectLabel()->text(), term);
    const QStringList all = texts(&one);
    EXPECT_TRUE(all.contains(QStringLiteral("Review the exact targets below. Stopping a process can interrupt "
                                            "builds, disconnect clients or lose unsaved work.")));
    EXPECT_EQ(one.width(), 520);
    // The force text is shorter than the SIGTERM text; the height is noted here to show that
    // switching between them does not resize the sheet.
    const int height = one.height();

    one.forceToggle()->click();
    EXPECT_TRUE(one.force());
    EXPECT_EQ(one.stopButton()->text(), QStringLiteral("Force stop 1"));
    EXPECT_EQ(one.effectLabel()->text(), QStringLiteral("Force stop does not allow cleanup or saving."));
    EXPECT_EQ(one.height(), height);
    one.forceToggle()->click();
    EXPECT_EQ(one.stopButton()->text(), QStringLiteral("Stop 1"));
    EXPECT_EQ(one.effectLabel()->text(), term);

    live.prepare(test::build(family));
    StopReviewView three(live, *live.state().review);
    EXPECT_EQ(three.titleLabel()->text(), QStringLiteral("Stop 3 processes?"));
    EXPECT_EQ(three.stopButton()->text(), QStringLiteral("Stop 3"));
    three.forceToggle()->click();
    EXPECT_EQ(three.stopButton()->text(), QStringLiteral("Force stop 3"));
}

TEST_F(StopReviewTest, TargetLinesShowWhatWillBeStopped) {
    // Takes seconds, while Proc's started field is in microseconds: 1'799'990'000'000'000 there
    // matches 1'799'990'000 here. Formatting with the current locale keeps the expected text right
    // on any machine.
    const auto startText = [](double unixSeconds) {
        return QString::fromStdString(
            "Started " + date_text::format(Date::fromUnix(unixSeconds), date_text::Style::medium,
                                           date_text::Style::medium, date_text::currentTimeLocale()));
    };
    const LiveProcess known = Proc{.pid = 7, .started = 1'799'990'000'000'000, .name = "vite",
                                   .executable = "/usr/bin/node", .directory = "/home/me/site"}
                                  .build();
    // A start of 0 means the time is unknown, and the line must say so instead of showing a 1970
    // date.
    const LiveProcess unknownStart = Proc{.pid = 8, .started = 0, .name = "a"}.build();
    // One second after the published snapshot's time of 1'800'000'000, so this start cannot be
    // right and is treated as unavailable.
    const LiveProcess future = Proc{.pid = 9, .started = 1'800'000'001'000'000, .name = "b"}.build();
    // Another user's process: no executable path and no working folder could be read.
    const LiveProcess hidden = Proc{.pid = 10, .name = "c", .executable = "", .directory = ""}.build();
    // Built by hand and never prepared on the model, which shows that the lines come from the
    // review passed in.
    const LiveReview review{99, {known, unknownStart, future, hidden}};
    StopReviewView sheet(live, review);

    struct Case {
        int line;
        QStringList texts;
    };
    for (const Case& c : {
             Case{0, {"vite", live.processContext(known), startText(1'799'990'000), "/usr/bin/node", "/home/me/site",
                      "PID 7"}},
             Case{1, {"a", live.processContext(unknownStart), "Start time unavailable", "/usr/bin/tool", "PID 8"}},
             Case{2, {"b", live.processContext(future), "Start time unavailable", "/usr/bin/tool", "PID 9"}},
             Case{3, {"c", live.processContext(hidden), startText(1'700'000'000), "Executable unavailable", "PID 10"}},
         }) {
        ASSERT_NE(sheet.targetLine(c.line), nullptr);
        EXPECT_EQ(texts(sheet.targetLine(c.line)), c.texts) << c.line;
    }
    // Four targets have indices 0 to 3; one past the end gives null.
    EXPECT_EQ(sheet.targetLine(4), nullptr);
    // The path can be selected and copied.
    const QLabel* path = sheet.targetLine(0)->findChildren<QLabel*>()[3];
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Before the first snapshot the clock is the reference: a start one second after it is in the future.
    scripted.now = Date::fromUnix(1'800'000'000);
    // No snapshot is published to this model, unlike the fixture's own.
    test::TestLiveModel fresh{scripted.services()};
    StopReviewView early(fresh, LiveReview{1, {future, known}});
    EXPECT_EQ(texts(early.targetLine(0))[2], QStringLiteral("Start time unavailable"));
    // Now one second past the start of 1'800'000'001. The existing model sees the moved clock
    // through scripted, so the same target shows its start time in a new sheet.
    scripted.now = Date::fromUnix(1'800'000'002);
    StopReviewView later(fresh, LiveReview{2, {future}});
    EXPECT_EQ(texts(later.targetLine(0))[2], startText(1'800'000'001));
}

TEST_F(StopReviewTest, EscapeClosesTheReviewAndTheNextOneStartsUnforced) {
    QWidget page;
    page.resize(800, 500);
    page.show();
    StopReviewPresenter presenter(live, &page);
    EXPECT_EQ(presenter.sheet(), nullptr);

    live.prepare(test::build(family));
    // The presenter opens the sheet during prepare(), with no event loop run in between. The
    // guarded pointer turns null once the sheet is deleted, which is checked below.
    QPointer<StopReviewView> sheet = presenter.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->forceToggle()->click();
    ASSERT_TRUE(sheet->force());

    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(live.state().review);
    // The closed sheet waits for a deferred delete. Sending those events by hand carries it out
    // now, so the pointers can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(presenter.sheet(), nullptr);
    // Escape must leave no trace of a stop: no service call, no journal event and no action in
    // progress.
    EXPECT_TRUE(stopCalls().empty());
    EXPECT_TRUE(live.lifecycle().events().empty());
    EXPECT_FALSE(live.state().performingAction);

    // The previous sheet was closed with force switched on; that choice must not carry over to the
    // next review.
    live.prepare({family[1].build()});
    ASSERT_NE(presenter.sheet(), nullptr);
    EXPECT_FALSE(presenter.sheet()->force());
    EXPECT_EQ(presenter.sheet()->stopButton()->text(), QStringLiteral("Stop 1"));

    // A review that replaces the open one gets its own sheet; the replaced sheet leaves the new review alone.
    presenter.sheet()->forceToggle()->click();
    live.prepare({family[2].build()});
    ASSERT_NE(presenter.sheet(), nullptr);
    EXPECT_EQ(presenter.sheet()->reviewID(), live.state().review->id);
    EXPECT_FALSE(presenter.sheet()->force());
    // Lets the replaced sheet finish closing. If its closing cancelled whatever review is current,
    // the new one would vanish here.
    processEvents();
    EXPECT_TRUE(live.state().review);
}

TEST_F(StopReviewTest, ReturnAndEnterCancelWhateverHasTheFocus) {
    QWidget page;
    page.show();
    StopReviewPresenter presenter(live, &page);
    // Six runs: the sheet itself, the stop button and the force toggle, each with both keys. The
    // stop button matters most, since a focused button could otherwise take Return as a click and
    // confirm the stop.
    for (int target = 0; target < 3; ++target)
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            live.prepare(test::build(family));
            QPointer<StopReviewView> sheet = presenter.sheet();
            ASSERT_NE(sheet, nullptr);
            // Keyboard focus is only dependable in an active window, so the test waits before
            // setting it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            QWidget* focus = target == 0   ? static_cast<QWidget*>(sheet)
                             : target == 1 ? static_cast<QWidget*>(sheet->stopButton())
                                           : static_cast<QWidget*>(sheet->forceToggle());
            focus->setFocus();
            // Qt reports the Enter key of the number pad with the keypad modifier, so the
            // simulated key carries it too.
            QTest::keyClick(focus, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            processEvents();
            const std::string where = "focus " + std::to_string(target) + ", key " + std::to_string(key);
            EXPECT_FALSE(live.state().review) << where;
            // The sheet may be hidden and still waiting for deletion, or already gone; either
            // counts as closed.
            EXPECT_TRUE(!sheet || !sheet->isVisible()) << where;
        }
    EXPECT_TRUE(stopCalls().empty());
}

TEST_F(StopReviewTest, ConfirmingSignalsTheTargetsOnceChildrenFirst) {
    QWidget page;
    page.show();
    StopReviewPresenter presenter(live, &page);
    // Only the shell is passed in. Its two descendants come from the family published in the
    // constructor.
    live.prepareFamilies({family[0].build()});
    QPointer<StopReviewView> sheet = presenter.sheet();
    ASSERT_NE(sheet, nullptr);
    // Listed in review order: the session's root first.
    EXPECT_EQ(texts(sheet->targetLine(0)).last(), QStringLiteral("PID 40"));
    EXPECT_EQ(texts(sheet->targetLine(2)).last(), QStringLiteral("PID 42"));

    sheet->forceToggle()->click();
    // Two quick clicks: the second finds the review gone.
    QTest::mouseClick(sheet->stopButton(), Qt::LeftButton);
    // Needs the sheet object to be still alive, which holds because its deletion is deferred and
    // no events are processed between the clicks.
    QTest::mouseClick(sheet->stopButton(), Qt::LeftButton);
    // The outcomes arrive while the event loop runs, so they cannot be expected right after the
    // click.
    ASSERT_TRUE(until([&] { return !live.state().outcomes.empty(); }));
    EXPECT_FALSE(live.state().review);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet, nullptr);

    const auto made = stopCalls();
    ASSERT_EQ(made.size(), 1u);
    // The reverse of the listed order: the helper 42, its parent 41, then the shell 40.
    EXPECT_EQ(made[0].pids, (std::vector<std::int32_t>{42, 41, 40}));
    EXPECT_TRUE(made[0].force);
    ASSERT_EQ(live.state().outcomes.size(), 3u);
    EXPECT_EQ(live.state().outcomes[0].process.id().pid, 42);
    // The recorder answered only that a stop was requested, so the action still counts as running
    // although outcomes exist.
    EXPECT_TRUE(live.state().performingAction);
}

TEST_F(StopReviewTest, ManyTargetsScrollInsideASheetOfFixedSize) {
    std::vector<Proc> many;
    for (int pid = 100; pid < 130; ++pid) many.push_back({.pid = pid, .name = "worker"});
    StopReviewView few(live, LiveReview{1, test::build(family)});
    StopReviewView thirty(live, LiveReview{2, test::build(many)});
    // The scroll range is known only after layout, hence showing the sheet and processing events
    // first.
    thirty.show();
    processEvents();
    EXPECT_EQ(thirty.height(), few.height());
    EXPECT_EQ(thirty.targetList()->height(), 240);
    EXPECT_GT(thirty.targetList()->verticalScrollBar()->maximum(), 0);
    // geometry() is relative to the parent widget, so these comparisons rely on the button and the
    // list sharing the sheet as their parent.
    const QRect stop = thirty.stopButton()->geometry();
    EXPECT_TRUE(thirty.rect().contains(stop)) << stop.y() << " " << thirty.height();
    EXPECT_GT(stop.top(), thirty.targetList()->geometry().bottom());
}

} // namespace
} // namespace pv
