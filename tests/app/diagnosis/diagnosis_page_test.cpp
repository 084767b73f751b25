// The Diagnose page as a person sees it, over the real controller with its stores in a private folder: which
// page shows, the toolbar and its menus, the confirmations, the start and recording pages.

#include "../../core/diagnosis/diagnosis_samples.hpp"
#include "../live/live_model_services.hpp"
#include "diagnosis_fixture.hpp"

#include "diagnosis/diagnosis_page.hpp"
#include "diagnosis/diagnosis_toolbar.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/recording_view.hpp"
#include "diagnosis/report_view.hpp"
#include "diagnosis/start_diagnosis_view.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_section_header.hpp"
#include "scoped_locale.hpp"
#include "terminal/shell_diagnosis_view.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/segmented_picker.hpp"
#include "widgets/text_line.hpp"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <fstream>

namespace pv::test {
namespace {

// Puts a real controller into a state, or clicks a widget, lets queued events run, then reads back
// what the page, the toolbar and the stores hold. Apart from the ring test, which needs just the
// widget, the tests first call `show`, which builds the window and sets `page`; the toolbar helper
// depends on that. Reports come from this shared engine over captures built by hand, or from
// recordings under the fixture's clock. A change is followed by `settle` or a wait before the page
// is read, and a sub-page pointer is fetched again after the content has switched.
const DiagnosticEngine engine;

// Makes `setRecording` callable from the tests, so the page can be put into its recording state
// without a recorder running behind it.
class PageDiagnosis : public DiagnosisViewModel {
public:
    using DiagnosisViewModel::DiagnosisViewModel;
    using DiagnosisViewModel::setRecording;
};

// A calm run of 15 s starting `start` seconds after the reference.
DiagnosticCapture run(double start) {
    return capture(at(start), at(start + 15), {S(start).cpu(0.5), S(start + 15).cpu(0.6)});
}

// Two samples around a slow moment with a busy "Builder" workload: its explanation searches for it.
DiagnosticCapture busyMarked() {
    // The marker sits on the second sample, at 50 in a capture from 0 to 100, where use is 7 of 8
    // logical processors, or 87.5%. The sample before it is already at 6.4 of 8, or 80%.
    DiagnosticCapture c = capture(
        0, 100,
        {S(49).cpu(6.4).logicalCPUs(8), S(50).cpu(7).logicalCPUs(8).workload(workload("w", "Builder", 0.5))});
    c.marker = IncidentMarker(at(50), "Typing lag", std::nullopt);
    return c;
}

// Member order matters. The controller and the live model are declared before the window, so the
// window is destroyed first, and with it the page that was given references to both.
class Diagnose : public DiagnosisFixture {
protected:
    // Pins the language and number format, so the expected texts do not depend on the machine's
    // settings.
    ScopedLocale locale{"en_US.UTF-8"};
    // Must stand before `live`, whose initializer calls it.
    ScriptedServices scripted;
    TestLiveModel live{scripted.services()};
    std::unique_ptr<PageDiagnosis> model = std::make_unique<PageDiagnosis>(services());
    std::unique_ptr<QWidget> window;
    // Owned by the window through its layout, and null until `show` has run.
    DiagnosisPage* page = nullptr;

    // The default width is enough for the wide layout; a test that needs a narrow one resizes the
    // window later. A second call would destroy the earlier window together with its page.
    DiagnosisPage& show(int width = 1100) {
        window = std::make_unique<QWidget>();
        pulseTheme(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new DiagnosisPage(*model, live);
        layout->addWidget(page);
        window->resize(width, 900);
        window->show();
        settle();
        return *page;
    }
    // Handling one event can queue another, so a single turn may leave the page half updated;
    // three turns let such follow-on work run.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Stores `count` runs and loads them, newest first.
    void storeRuns(int count) {
        std::vector<DiagnosticCapture> captures;
        // Counts down so that the newest comes first: storeRuns(3) saves run(300), run(200),
        // run(100).
        for (int i = count; i > 0; --i)
            captures.push_back(run(i * 100));
        DiagnosticHistoryStore(historyPath()).save(captures);
        // A controller reads its history once, so the runs must be on disk before this first load.
        await(model->loadHistory());
    }
    DiagnosisToolbar& toolbar() const { return *page->toolbar(); }
    // Leaves the dividers out, so indexes and counts in the tests refer to entries that can be
    // chosen.
    static QList<QAction*> entries(QMenu* menu) {
        QList<QAction*> out;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) out << action;
        return out;
    }
    // Finds a button by its exact text and gives null if there is none. Callers click the result
    // directly, so the text must match, including the number in "Delete 3 saved runs".
    static QPushButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) return static_cast<QPushButton*>(b);
        return nullptr;
    }
    // In the order of their texts: the style decides where each role goes.
    static QStringList visibleButtons(QMessageBox* box) {
        QStringList out;
        for (QAbstractButton* b : box->buttons())
            if (!b->isHidden()) out << b->text();
        out.sort();
        return out;
    }
};

// Walks through the order of precedence by adding a report, then a recording on top of it, and
// taking them away again.
TEST_F(Diagnose, RecordingBeatsAReportAndAReportBeatsTheStartPageWithTheErrorLineOnlyOverAReport) {
    show();
    EXPECT_EQ(page->content(), DiagnosisPage::Content::start);
    ASSERT_NE(page->startPage(), nullptr);

    // A refused follow-up of a report too short for one leaves its message over the report.
    model->review(engine.analyze(capture(0, 2, {S(1).cpu(1)})));
    settle();
    EXPECT_EQ(page->content(), DiagnosisPage::Content::report);
    ASSERT_NE(page->reportPage(), nullptr);
    EXPECT_TRUE(page->errorLine()->isHidden());
    model->recordFollowUp("open the editor", ReportedChange::none, "", true);
    settle();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_FALSE(page->errorLine()->isHidden());
    EXPECT_EQ(page->errorLine()->text().toStdString(), *model->errorMessage());

    // Sets the state alone; no recording runs, so the report underneath is kept and comes back
    // when the flag is cleared.
    model->setRecording(true);
    settle();
    EXPECT_EQ(page->content(), DiagnosisPage::Content::recording);
    ASSERT_NE(page->recordingPage(), nullptr);
    // The report page is gone while recording shows, so a pointer to it from before must not be
    // used.
    EXPECT_EQ(page->reportPage(), nullptr);
    model->setRecording(false);
    settle();
    EXPECT_EQ(page->content(), DiagnosisPage::Content::report);

    // Without a report the start page states the error itself and the line above stays hidden.
    model->clearReport();
    model->recordFollowUp("x", ReportedChange::none, "", true); // ignored: nothing open
    settle();
    EXPECT_EQ(page->content(), DiagnosisPage::Content::start);
    EXPECT_TRUE(page->errorLine()->isHidden());
}

TEST_F(Diagnose, ReviewWorkloadSetsTheLiveSearchAndOpensProcesses) {
    show();
    // The busy capture has a workload to search for; the calm one has none, so its case takes the
    // path without a button.
    const struct {
        DiagnosticCapture capture;
        std::string search;
    } cases[] = {{busyMarked(), "Builder"}, {run(0), ""}};
    for (const auto& c : cases) {
        // Text left in the field makes both results visible: it must become "Builder" in one case
        // and be emptied in the other.
        live.setSearch("left over");
        model->review(engine.analyze(c.capture));
        settle();
        ASSERT_NE(page->reportPage(), nullptr);
        // The page offers the button only where there is a search; the action behaves without one too.
        VorixButton* review = page->reportPage()->reviewWorkloadButton();
        EXPECT_EQ(review != nullptr, !c.search.empty());
        if (review)
            review->click();
        else
            page->reviewWorkload();
        // Read before any events run, so the search is set by the action itself; the destination
        // is checked after settling.
        EXPECT_EQ(live.state().search, c.search);
        settle();
        EXPECT_EQ(live.state().requestedDestination, std::optional<std::string>("Processes"));
        // Cleared so that the next case cannot pass on the request made by this one.
        live.setRequestedDestination(std::nullopt);
    }
}

TEST_F(Diagnose, RecentRunsListsTheRunsWithACheckmarkOnlyOnTheOpenOne) {
    show();
    EXPECT_EQ(toolbar().recentRunsButton()->text(), "Recent runs (0)");
    EXPECT_FALSE(toolbar().recentRunsButton()->isEnabled());
    EXPECT_TRUE(entries(toolbar().recentRunsMenu()).isEmpty());

    storeRuns(10);
    settle();
    EXPECT_EQ(toolbar().recentRunsButton()->text(), "Recent runs (10)");
    EXPECT_TRUE(toolbar().recentRunsButton()->isEnabled());
    QList<QAction*> shown = entries(toolbar().recentRunsMenu());
    // Ten runs and the delete entry, with dividers not counted.
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown.back()->text(), QString::fromUtf8("delete all recent runs\u2026"));
    // Entries and reports share the same order, so index i means the same run in both. The text is
    // compared from the separator on, which leaves the part before it open.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(shown[i]->text().endsWith(
            QString::fromStdString(" \u00b7 " + model->recentReports()[i].rootCauseAnalysis().headline())));
        // The entry's data names its mark, so the checkmark can be tested without looking at
        // pixels.
        EXPECT_EQ(shown[i]->data().toString(), "clock");
    }

    // Choosing the third opens it; only its entry is checked. Another report with its start date is too.
    shown[2]->trigger();
    settle();
    ASSERT_TRUE(model->report());
    EXPECT_EQ(model->report()->capture().startedAt, model->recentReports()[2].capture().startedAt);
    // Fetched again, because opening a run may have rebuilt the menu and left the earlier actions
    // dangling.
    shown = entries(toolbar().recentRunsMenu());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(shown[i]->data().toString(), i == 2 ? "checkmark" : "clock") << i;

    // The runs are still there, so it is the recording that disables the button.
    model->setRecording(true);
    settle();
    EXPECT_FALSE(toolbar().recentRunsButton()->isEnabled());
}

TEST_F(Diagnose, ExportShowsOnlyWithAReportAndImportWaitsForARunningImport) {
    show();
    EXPECT_TRUE(toolbar().exportButton()->isHidden());
    model->review(engine.analyze(run(0)));
    settle();
    EXPECT_FALSE(toolbar().exportButton()->isHidden());
    // Starting a new check leaves the report, and the export button goes with it.
    page->reportPage()->newCheckButton()->click();
    settle();
    EXPECT_TRUE(toolbar().exportButton()->isHidden());

    EXPECT_TRUE(toolbar().importButton()->isEnabled());
    // The import has begun when the call returns, so the button must be disabled at once; no
    // events are run before that check.
    const QFuture<void> reading =
        model->importProfileFile(QString::fromUtf8(PV_FIXTURES_DIR) + "/exchange/sample_report.txt");
    EXPECT_FALSE(toolbar().importButton()->isEnabled());
    await(reading);
    EXPECT_TRUE(toolbar().importButton()->isEnabled());
}

TEST_F(Diagnose, TheBaselineMenuAndStoreWarningsFollowTheController) {
    show();
    EXPECT_TRUE(toolbar().baselineButton()->isHidden());
    EXPECT_TRUE(toolbar().baselineWarning()->isHidden());
    EXPECT_TRUE(toolbar().historyWarning()->isHidden());
    const DiagnosticReport shown = engine.analyze(run(0));
    await(model->saveKnownGoodBaseline(shown));
    settle();
    EXPECT_FALSE(toolbar().baselineButton()->isHidden());
    EXPECT_TRUE(toolbar().baselineButton()->isEnabled());
    QList<QAction*> items = entries(toolbar().baselineMenu());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "review saved baseline");
    // Opens the stored baseline as the shown report, although other than the earlier save nothing
    // had been reviewed.
    items[0]->trigger();
    settle();
    ASSERT_TRUE(model->report());
    EXPECT_EQ(model->report()->capture(), shown.capture());

    model->setRecording(true);
    settle();
    EXPECT_FALSE(toolbar().baselineButton()->isEnabled());
    model->setRecording(false);

    // A store that cannot write: its warning carries the controller's message.
    std::filesystem::remove(baselinePath());
    // Takes the path of the file just removed. The folder inside keeps it from being empty, so it
    // cannot be replaced by a new baseline file.
    std::filesystem::create_directories(baselinePath() / "in-the-way");
    await(model->saveKnownGoodBaseline(engine.analyze(run(500))));
    settle();
    ASSERT_FALSE(toolbar().baselineWarning()->isHidden());
    EXPECT_EQ(toolbar().baselineWarning()->toolTip(), "The known-good baseline could not be saved locally.");
    // A screen reader gets the same message as the tooltip, since the warning would otherwise tell
    // it nothing about the cause.
    EXPECT_EQ(toolbar().baselineWarning()->accessibleName(), toolbar().baselineWarning()->toolTip());
    EXPECT_EQ(DiagnosisToolbar::warningText(std::string(), "Recent-run storage unavailable"),
              "Recent-run storage unavailable");
}

TEST_F(Diagnose, TheToolbarMenusDrawTheirDividersOnTheDarkSurface) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette saved = QApplication::palette();
    applyApplicationTheme();
    show();
    await(model->saveKnownGoodBaseline(engine.analyze(run(0))));
    settle();
    // The dividers are judged from the drawn image, because a colour that is set correctly can
    // still vanish against the menu's surface.
    QMenu* menu = toolbar().baselineMenu();
    menu->popup(QPoint(0, 0));
    settle();
    QAction* divider = nullptr;
    for (QAction* action : menu->actions())
        if (action->isSeparator()) divider = action;
    ASSERT_NE(divider, nullptr);
    const QImage image = menu->grab().toImage();
    const QRect item = menu->actionGeometry(divider);
    // Down the menu beside the text: black, but for the divider, which reads against it.
    int darkest = 255, brightest = 0;
    // Leaves out three rows at the top and bottom, which keeps the menu's edge out of the
    // measurement.
    for (int y = 3; y < image.height() - 3; ++y) {
        const int lightness = image.pixelColor(item.left() + 14, y).lightness();
        darkest = std::min(darkest, lightness);
        // Brightness counts just within the divider's own rows, so nothing drawn elsewhere can
        // stand in for a missing divider.
        if (y >= item.top() && y <= item.bottom()) brightest = std::max(brightest, lightness);
    }
    EXPECT_LT(darkest, 20);
    // With a surface at 10, for example, the divider must reach at least 50.
    EXPECT_GE(brightest, darkest + 40);
    menu->hide();
    QApplication::setPalette(saved);
}

TEST_F(Diagnose, SavingABaselineAsksFirstOnlyWhenOneIsSavedEvenTheSameCapture) {
    show();
    const DiagnosticReport first = engine.analyze(run(0));
    model->review(first);
    settle();
    // Nothing is saved yet, so there is nothing to lose and the page saves without asking.
    page->saveShownBaseline();
    EXPECT_EQ(page->confirmation(), nullptr);
    // The save ends later; the next step needs it finished, because the question depends on a
    // saved baseline being known.
    ASSERT_TRUE(waitFor([&] { return model->savedBaselineReport().has_value(); }));

    // The same capture again: the alert asks, and "Cancel" keeps what is stored.
    page->saveShownBaseline();
    QMessageBox* box = page->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Replace known-good baseline?");
    EXPECT_EQ(visibleButtons(box), (QStringList{"Cancel", "Replace baseline"}));
    button(box, "Cancel")->click();
    settle();
    EXPECT_EQ(model->savedBaselineReport()->capture(), first.capture());

    // A different capture this time, so that a replacement can be told from the old baseline.
    const DiagnosticReport second = engine.analyze(run(300));
    model->review(second);
    settle();
    page->saveShownBaseline();
    button(page->confirmation(), "Replace baseline")->click();
    ASSERT_TRUE(waitFor([&] { return model->savedBaselineReport()->capture() == second.capture(); }));
    // Read through a separate store, which shows that the replacement reached the disk and not
    // just the controller.
    EXPECT_EQ(KnownGoodBaselineStore(baselinePath()).load(), second.capture());
}

TEST_F(Diagnose, DeletionsConfirmBesideACancelAndEscapeDeletesNothing) {
    show();
    storeRuns(3);
    await(model->saveKnownGoodBaseline(engine.analyze(run(900))));
    settle();

    page->confirmDeleteRecentRuns();
    QMessageBox* box = page->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Delete all recent runs?");
    // The button states how many runs will go, here the three stored above.
    EXPECT_EQ(visibleButtons(box), (QStringList{"Cancel", "Delete 3 saved runs"}));
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    // The closed box is no longer reported, so each later step has to ask the page for its new
    // one.
    EXPECT_EQ(page->confirmation(), nullptr);
    EXPECT_EQ(model->recentReports().size(), 3u);

    page->confirmDeleteBaseline();
    box = page->confirmation();
    EXPECT_EQ(visibleButtons(box), (QStringList{"Cancel", "Delete saved baseline"}));
    button(box, "Cancel")->click();
    settle();
    EXPECT_TRUE(model->savedBaselineReport());

    page->confirmDeleteRecentRuns();
    button(page->confirmation(), "Delete 3 saved runs")->click();
    // Deletion ends after the click returns, so the result is waited for before the file is read.
    ASSERT_TRUE(waitFor([&] { return model->recentReports().empty(); }));
    EXPECT_TRUE(DiagnosticHistoryStore(historyPath()).load().empty());
    page->confirmDeleteBaseline();
    button(page->confirmation(), "Delete saved baseline")->click();
    ASSERT_TRUE(waitFor([&] { return !model->savedBaselineReport(); }));
}

// Goes through the start page's changing parts in turn: the length, the baseline notice, the
// terminal entry and the error line.
TEST_F(Diagnose, TheStartPageFollowsThePickerAtOnceAndShowsNoticeAndErrorOnlyWhenPresent) {
    show();
    StartDiagnosisView* start = page->startPage();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->startButton()->text(), "start 15 sec check");
    // Changes the length from the controller's side, so the button has to follow a change it did
    // not cause.
    model->setSelectedLength(CaptureLength::standard);
    settle();
    EXPECT_EQ(start->startButton()->text(), "start 2 min check");
    EXPECT_EQ(start->startButton()->accessibleName(), "Start 2 min check");
    // A person's pick shows before the controller is heard.
    const QPoint quick =
        start->lengthPicker()->rect().center() - QPoint(start->lengthPicker()->width() / 4, 0);
    // The point is a quarter of the width left of the centre, the middle of the left half: in a
    // picker 200 wide, about 50 from its left edge.
    QTest::mouseClick(start->lengthPicker(), Qt::LeftButton, {}, quick);
    EXPECT_EQ(start->startButton()->text(), "start 15 sec check");
    EXPECT_EQ(start->startButton()->accessibleName(), "Start 15 sec check");
    EXPECT_EQ(model->selectedLength(), CaptureLength::quick);

    EXPECT_EQ(start->baselineNotice(), nullptr);
    EXPECT_EQ(start->errorLine(), nullptr);
    // Measured before the notice exists, to show afterwards that the page makes room for it
    // instead of squeezing it in.
    const int before = start->sizeHint().height();
    await(model->saveKnownGoodBaseline(engine.analyze(run(0))));
    settle();
    ASSERT_NE(start->baselineNotice(), nullptr);
    EXPECT_TRUE(
        start->baselineNotice()->text().startsWith("This check will compare with your saved baseline from "));
    EXPECT_GT(start->sizeHint().height(), before);

    // The terminal entry opens its sheet and records nothing.
    start->terminalEntry()->click();
    ASSERT_NE(start->shellSheet(), nullptr);
    EXPECT_TRUE(start->shellSheet()->isVisible());
    EXPECT_FALSE(model->isRecording());
    start->shellSheet()->close();
    settle();

    // A cancelled recording's message shows on the start page.
    model->startRecording();
    clock->hold(true);
    model->cancelRecording();
    clock->hold(false);
    ASSERT_TRUE(finished(*model));
    settle();
    // Fetched again, as the page may have switched to the recording view and back while the
    // recording ran.
    start = page->startPage();
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->errorLine(), nullptr);
    EXPECT_TRUE(start->errorLine()->isVisible());
}

TEST_F(Diagnose, TheCapabilitiesStandInARowWhereTheyFitAndInAColumnOtherwise) {
    show(1100);
    CapabilityList* list = page->startPage()->capabilities();
    EXPECT_TRUE(list->inRow());
    // The row needs its own width and the padding on both sides, so this window is 40 pixels too
    // narrow for it.
    window->resize(list->rowWidth() + 2 * StartDiagnosisView::padding - 40, 900);
    settle();
    EXPECT_FALSE(list->inRow());
    EXPECT_GT(list->items()[1]->y(), list->items()[0]->y());
    window->resize(1100, 900);
    settle();
    // Widening the window brings the row back, so the change to a column is not one-way.
    EXPECT_TRUE(list->inRow());
}

TEST_F(Diagnose, TheRingShowsTwoPercentAtZeroAndClosesAtOne) {
    // The arc is kept between 0.02 and 1 while the text is not: 0.01 draws as 0.02 but reads "1%",
    // and 1.2 draws as a full ring but reads "120%".
    const struct {
        double progress;
        double arc;
        const char* text;
    } cases[] = {{0, 0.02, "0%"}, {0.01, 0.02, "1%"}, {0.5, 0.5, "50%"}, {1, 1, "100%"}, {1.2, 1, "120%"}};
    ProgressRing ring;
    for (const auto& c : cases) {
        ring.setProgress(c.progress);
        EXPECT_DOUBLE_EQ(ProgressRing::arcFraction(c.progress), c.arc);
        EXPECT_EQ(ring.text(), c.text);
        // The description carries the same text as the ring, so the progress is available without
        // seeing it.
        EXPECT_EQ(ring.accessibleDescription(), c.text);
    }
    EXPECT_EQ(ring.accessibleName(), "Recording progress");
}

TEST_F(Diagnose, TheRecordingPageFollowsProgressAndItsCancelEndsTheRecording) {
    show();
    // Held before the start, so the recording waits at its first pause and the page can be read
    // while it still stands at 0%.
    clock->hold(true);
    model->startRecording();
    settle();
    ASSERT_NE(page->recordingPage(), nullptr);
    EXPECT_EQ(page->recordingPage()->ring()->text(), "0%");
    EXPECT_FALSE(toolbar().recentRunsButton()->isEnabled());
    page->recordingPage()->cancelButton()->click();
    // Released after the click, so the cancel request is already in place when simulated time may
    // move again.
    clock->hold(false);
    ASSERT_TRUE(finished(*model));
    settle();
    // No report existed before the recording and a cancelled one leaves none, so the page falls
    // back to the start.
    EXPECT_EQ(page->content(), DiagnosisPage::Content::start);
    EXPECT_EQ(model->errorMessage(),
              std::optional<std::string>("The recording was cancelled. No changes were made."));
}

// Tries both keys on each confirmation from each possible focus, and after every press checks that
// the box has closed and that the runs and the baseline are unchanged.
TEST_F(Diagnose, ReturnAndEnterInAConfirmationCancelWhateverButtonHasTheFocus) {
    show();
    storeRuns(3);
    await(model->saveKnownGoodBaseline(engine.analyze(run(900))));
    // The shown report differs from the saved run(900), so a replacement confirmed by mistake
    // would change the baseline and be noticed.
    model->review(engine.analyze(run(300)));
    settle();
    // Gives an empty value when no baseline is saved, so one comparison catches a deletion as well
    // as a replacement.
    const auto baseline = [&] {
        return model->savedBaselineReport() ? std::optional(model->savedBaselineReport()->capture()) : std::nullopt;
    };
    const auto saved = baseline();
    ASSERT_TRUE(saved);
    const struct {
        const char* title;
        std::function<void()> open;
    } confirmations[] = {
        {"Replace known-good baseline?", [&] { page->saveShownBaseline(); }},
        {"Delete all recent runs?", [&] { page->confirmDeleteRecentRuns(); }},
        {"Delete known-good baseline?", [&] { page->confirmDeleteBaseline(); }},
    };
    for (const auto& c : confirmations)
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // The focus the box gives first, then each visible button tabbed to.
            for (int focus = 0;; ++focus) {
                // The key press closes the box, so each round opens a new one.
                c.open();
                // Turns null by itself if the box is deleted, which makes the checks after the key
                // press possible.
                QPointer<QMessageBox> box = page->confirmation();
                ASSERT_NE(box, nullptr) << c.title;
                ASSERT_TRUE(QTest::qWaitForWindowActive(box)) << c.title;
                EXPECT_EQ(box->windowTitle(), c.title);
                QList<QAbstractButton*> shown;
                for (QAbstractButton* b : box->buttons())
                    if (!b->isHidden()) shown << b;
                // Ends the loop once the buttons are used up. With two visible buttons the rounds
                // 0, 1 and 2 press the key, and round 3 closes the box and stops.
                if (focus > shown.size()) {
                    box->close();
                    settle();
                    break;
                }
                // Round 0 leaves the focus where the box put it; round n moves it to the nth
                // visible button.
                if (focus > 0) shown[focus - 1]->setFocus();
                // Focus arrives through the event loop, and a key sent earlier could go to a
                // widget outside the box.
                ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == box; }))
                    << c.title;
                // Sent to the widget with the focus, as a real key press would be, so a focused
                // button gets the chance to react to it.
                QWidget* target = QApplication::focusWidget();
                const std::string where = std::string(c.title) + " with the focus on " +
                                          (focus > 0 ? shown[focus - 1]->text().toStdString() : "what the box chose");
                // Qt tells the two keys apart: Enter is the one on the keypad and comes with the
                // keypad modifier, Return comes without.
                QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                settle();
                // The box may have been hidden or already deleted; either counts as closed.
                EXPECT_TRUE(box.isNull() || !box->isVisible()) << where;
                EXPECT_EQ(model->recentReports().size(), 3u) << where;
                EXPECT_TRUE(baseline() == saved) << where;
                // If the key did not close the box, this does, so that one failed round does not
                // disturb the next.
                if (box) box->close();
                settle();
            }
        }
}

} // namespace
} // namespace pv::test
