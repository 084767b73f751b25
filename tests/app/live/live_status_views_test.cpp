// The live pages' status bar and the popovers around it, as a person sees them: rows and their texts, the
// pause dot, dismissing the notice, the collapsed outcomes that scroll inside 100 pixels, the memory and
// thermals popover following the model, the stop history and the help, and Escape on every popover.

#include "live/footer/live_footer.hpp"
#include "live/page/live_workloads_view.hpp"
#include "live/popovers/process_stop_history_view.hpp"
#include "live/popovers/resource_evidence_view.hpp"
#include "live/popovers/workload_help_view.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/text_line.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace pv {
namespace {

// The journal open to the tests, as stops fill it.
class JournalModel : public test::TestLiveModel {
public:
    using TestLiveModel::TestLiveModel;
    // Returns a reference, so what a test records lands in the journal that the model and its
    // views read.
    ProcessLifecycleJournal& journal() { return editableLifecycle(); }
};

// Shares one model between the footer, page and popover tests. It starts without a snapshot, so a
// test can look at the state before the first sample and then publish what it needs.
class LiveStatusTest : public test::OffscreenApplicationTest {
protected:
    LiveStatusTest() { scripted.now = Date::fromUnix(1'800'000'000); }

    // `unavailable` is the number of processes that could not be read, and `ports` the time of the
    // last socket reading. The default distantPast stands for no reading yet.
    LiveSnapshot snapshot(std::int64_t unavailable, std::vector<test::Proc> procs, Date ports = LiveSnapshot::distantPast) {
        return LiveSnapshot(scripted.now, test::build(procs), SystemSample{}, MemoryPressureLevel::normal,
                            std::nullopt, unavailable, ports, 0.05, std::nullopt);
    }

    // Declared before the model, which is built from these services and whose clock points at
    // scripted.now.
    test::ScriptedServices scripted;
    JournalModel live{scripted.services()};
};

TEST_F(LiveStatusTest, FooterBeforeTheFirstSnapshotAndThePauseDot) {
    LiveFooter footer(live, LivePage::workloads);
    footer.show();
    // The footer itself is shown, so a hidden child here was hidden by the footer and not by an
    // unshown parent.
    EXPECT_FALSE(footer.noticeRow()->isVisible());
    EXPECT_FALSE(footer.lastActionGroup()->toggle()->isVisible());
    EXPECT_EQ(footer.stateLabel()->text(), QStringLiteral("Live · adaptive refresh"));
    EXPECT_EQ(footer.shownLabel()->text(), QStringLiteral("0 shown"));
    EXPECT_FALSE(footer.socketsLabel()->isVisible());
    EXPECT_FALSE(footer.coverageLabel()->isVisible());
    EXPECT_EQ(footer.overheadLabel()->text(), QStringLiteral("Monitor measuring"));
    EXPECT_TRUE(footer.overheadLabel()->toolTip().startsWith(QStringLiteral("PulseVorix's own process CPU")));
    EXPECT_EQ(footer.resourceButton()->text(), QStringLiteral("Memory & thermals"));
    // The pixel has to match exactly, so it is taken inside the dot; one on its smoothed edge
    // would be mixed with the background.
    EXPECT_EQ(footer.dot()->grab().toImage().pixel(3, 3), PulseTheme::mintInk.toQColor().rgb());

    // Label and dot are read right after the call with no event processing between, so the footer
    // has to update within setPaused.
    live.setPaused(true);
    EXPECT_EQ(footer.stateLabel()->text(), QStringLiteral("Paused"));
    EXPECT_EQ(footer.dot()->grab().toImage().pixel(3, 3), LiveFooter::pausedDot.toQColor().rgb());
    live.setPaused(false);
    EXPECT_EQ(footer.stateLabel()->text(), QStringLiteral("Live · adaptive refresh"));
    EXPECT_EQ(footer.dot()->grab().toImage().pixel(3, 3), PulseTheme::mintInk.toQColor().rgb());
}

TEST_F(LiveStatusTest, FooterFollowsSnapshotsAndDismissesOnlyTheNotice) {
    LiveFooter footer(live, LivePage::workloads);
    footer.resize(900, 120);
    footer.show();
    // Two unreadable processes bring up the coverage label, and the default port time keeps the
    // sockets label waiting.
    live.publishSnapshot(snapshot(2, {{.pid = 10, .name = "bash"}, {.pid = 11, .name = "zsh"}}));
    EXPECT_EQ(footer.shownLabel()->text(), QStringLiteral("2 shown"));
    EXPECT_EQ(footer.socketsLabel()->text(), QStringLiteral("Sockets awaiting refresh"));
    ASSERT_TRUE(footer.coverageLabel()->isVisible());
    EXPECT_EQ(footer.coverageLabel()->text(), QStringLiteral("Partial coverage"));
    EXPECT_TRUE(footer.coverageLabel()->toolTip().startsWith(
        QStringLiteral("2 processes and 0 socket inventories unavailable.")));

    // The search narrows the table, and the count follows.
    live.setSearch("zsh");
    EXPECT_EQ(footer.shownLabel()->text(), QStringLiteral("1 shown"));
    // Cleared again so that the search does not narrow the next snapshot.
    live.setSearch({});

    // No unreadable process hides the coverage label again, and a socket reading 30 seconds old
    // replaces the waiting text. Only the start of that text is compared, as the rest depends on
    // the time.
    live.publishSnapshot(snapshot(0, {{.pid = 10}}, scripted.now.adding(-30)));
    EXPECT_FALSE(footer.coverageLabel()->isVisible());
    EXPECT_TRUE(footer.socketsLabel()->text().startsWith(QStringLiteral("Ports ")));

    live.setExportNotice(std::string("Redacted snapshot saved."));
    processEvents();
    ASSERT_TRUE(footer.noticeRow()->isVisible());
    EXPECT_EQ(footer.noticeLabel()->text(), QStringLiteral("Redacted snapshot saved."));
    EXPECT_EQ(footer.dismissButton()->text(), QStringLiteral("dismiss"));
    EXPECT_EQ(footer.dismissButton()->accessibleName(), QStringLiteral("Dismiss"));
    footer.dismissButton()->click();
    // Dismissing has to clear the notice in the model; hiding the row alone would let it return
    // with the next update.
    EXPECT_FALSE(live.exportNotice());
    EXPECT_FALSE(footer.noticeRow()->isVisible());
    EXPECT_TRUE(footer.stateLabel()->isVisible());
    EXPECT_TRUE(footer.overheadLabel()->isVisible());
    EXPECT_TRUE(footer.resourceButton()->isVisible());
}

TEST_F(LiveStatusTest, LastActionGroupStartsCollapsedAndScrollsInside100Pixels) {
    LiveFooter footer(live, LivePage::workloads);
    footer.resize(700, 300);
    footer.show();
    // Thirty lines, for pids 500 to 529, are more than fit into the height limit, so the area has
    // to scroll.
    std::vector<StopResult> outcomes;
    for (int i = 0; i < 30; ++i)
        outcomes.push_back(StopResult{test::Proc{.pid = 500 + i, .name = "node"}.build(),
                                      "Stop review closed before confirmation.", false, std::nullopt});
    // Outcomes are put straight into the state, which emits nothing, so the footer rebuilds only
    // after the signal on the next line.
    live.editableState().outcomes = outcomes;
    emit live.outcomesChanged();
    processEvents();

    ASSERT_TRUE(footer.lastActionGroup()->toggle()->isVisible());
    EXPECT_EQ(footer.lastActionGroup()->toggle()->text(), QStringLiteral("Last process action · 30 targets"));
    EXPECT_FALSE(footer.outcomesArea()->isVisible());
    footer.lastActionGroup()->toggle()->click();
    // The opened area gets its size when the layout runs, so events are processed before its
    // height is read.
    processEvents();
    ASSERT_TRUE(footer.outcomesArea()->isVisible());
    EXPECT_EQ(footer.outcomesArea()->height(), LiveFooter::outcomesMaximumHeight);
    // A maximum above 0 means that lines lie beyond the visible part and can be reached by
    // scrolling.
    EXPECT_GT(footer.outcomesArea()->verticalScrollBar()->maximum(), 0);
    // findChildren returns the labels in the order they were added, so the first one belongs to
    // pid 500.
    const auto lines = footer.outcomesArea()->widget()->findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines.front()->text(), QStringLiteral("node (500): Stop review closed before confirmation."));

    // A later stop of one process replaces the lines; one target reads in the singular.
    live.editableState().outcomes = {outcomes.back()};
    emit live.outcomesChanged();
    processEvents();
    EXPECT_EQ(footer.lastActionGroup()->toggle()->text(), QStringLiteral("Last process action · 1 target"));
    // findChildren also returns hidden labels, so a count of 1 shows that the thirty earlier ones
    // were removed and not just hidden.
    EXPECT_EQ(footer.outcomesArea()->widget()->findChildren<QLabel*>().size(), 1);
    // The limit is a maximum and not a fixed height: one line makes the area smaller.
    EXPECT_LT(footer.outcomesArea()->height(), LiveFooter::outcomesMaximumHeight);
}

TEST_F(LiveStatusTest, MemoryAndThermalsOpensFromTheFooterAndFollowsTheModel) {
    LiveFooter footer(live, LivePage::workloads);
    footer.show();
    footer.resourceButton()->click();
    ASSERT_TRUE(footer.showingResourceEvidence());
    // The same popover is read through the changes below, so it has to update in place while open.
    ResourceEvidenceView* popover = footer.resourceEvidence();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->statusText(), QStringLiteral("Waiting for the first local sample…"));
    EXPECT_FALSE(popover->scrollArea()->isVisible());
    EXPECT_EQ(popover->size(), ResourceEvidenceView::fixedSize);

    // Only the thermal state is set. Readings left out of the sample, such as swap and fan speed,
    // have to show as "Unavailable" and not as zero.
    SystemSample system;
    system.thermal = ThermalCondition::serious;
    live.publishSnapshot(LiveSnapshot(scripted.now, {}, system, MemoryPressureLevel::warning, std::nullopt, 0,
                                      LiveSnapshot::distantPast, 0.05, std::nullopt));
    EXPECT_TRUE(popover->statusText().startsWith(QStringLiteral("Sampled · ")));
    EXPECT_EQ(popover->value(QStringLiteral("Pressure")), QStringLiteral("Warning"));
    EXPECT_EQ(popover->value(QStringLiteral("Thermal state")), QStringLiteral("Serious"));
    EXPECT_EQ(popover->value(QStringLiteral("Swap in")), QStringLiteral("Unavailable"));
    EXPECT_EQ(popover->value(QStringLiteral("Fan RPM")), QStringLiteral("Unavailable"));
    // Pausing changes the wording over the same snapshot; no new sample is published in between.
    live.setPaused(true);
    EXPECT_TRUE(popover->statusText().startsWith(QStringLiteral("Paused snapshot · ")));
    EXPECT_EQ(popover->doneButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(popover->doneButton()->accessibleName(), QStringLiteral("Done"));

    // The key goes to the viewport inside the popover, so Escape has to work while a child has the
    // focus.
    QTest::keyClick(popover->scrollArea()->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(footer.showingResourceEvidence());
    // "Done" closes a reopened one the same way.
    footer.resourceButton()->click();
    ASSERT_TRUE(footer.showingResourceEvidence());
    // The popover is asked for again through the footer, because the earlier pointer need not be
    // valid once that popover has closed.
    footer.resourceEvidence()->doneButton()->click();
    EXPECT_FALSE(footer.showingResourceEvidence());
}

TEST_F(LiveStatusTest, StopHistoryNewestFirstCappedAndFollowingTheJournal) {
    // Created before anything is recorded and kept open, so it can later show whether an open
    // popover follows the journal.
    ProcessStopHistoryView empty(live);
    empty.show();
    EXPECT_EQ(empty.entryCount(), 0);
    EXPECT_EQ(empty.list()->toPlainText(), QStringLiteral("No retained stop events from the last 24 hours."));

    // Records 510 stops one second apart, from 600 to 91 seconds before now. They all fall within
    // the last 24 hours, so only the cap can shorten the list.
    for (int i = 0; i < 510; ++i)
        live.journal().record(test::Proc{.pid = 1000 + i, .executable = "/usr/bin/worker"}.build(),
                              scripted.now.adding(i - 600), false, true, {});
    ProcessStopHistoryView history(live);
    history.show();
    // Ten fewer than were recorded: the view stops at 500 entries.
    EXPECT_EQ(history.entryCount(), 500);
    const QTextDocument* document = history.list()->document();
    EXPECT_TRUE(document->firstBlock().text().startsWith(QStringLiteral("worker · ")));
    // The last stop recorded has i = 509, so pid 1509 in the first entry proves that the newest
    // comes first. The false and true given to record() read here as an exit not confirmed and a
    // signal sent.
    EXPECT_EQ(document->firstBlock().next().text(),
              QStringLiteral("Stop signal sent to PID 1509; exit not yet confirmed."));
    EXPECT_EQ(document->firstBlock().next().next().text(), QStringLiteral("/usr/bin/worker"));
    // Each entry takes three blocks: name and time, message, and path. 500 entries make exactly
    // 1500, which leaves no room for an empty block at the end.
    EXPECT_EQ(document->blockCount(), 1500);
    // Filling a text view can leave it scrolled down; the popover has to open on the newest entry.
    EXPECT_EQ(history.list()->verticalScrollBar()->value(), 0);

    // The empty popover follows the journal once the model announces a change.
    emit live.outcomesChanged();
    // The cap holds for an update of an open popover as well as for a new one.
    EXPECT_EQ(empty.entryCount(), 500);

    EXPECT_EQ(history.doneButton()->text(), QStringLiteral("Done"));
    // Sent to the text view's viewport, which could otherwise keep the key for itself.
    QTest::keyClick(history.list()->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(history.isVisible());
}

TEST_F(LiveStatusTest, HelpListsItsEntriesWrapsAndScrolls) {
    WorkloadHelpView help;
    help.show();
    // Wrapping depends on the final width, so the layout has to run before sizes and scroll ranges
    // are read.
    processEvents();
    EXPECT_EQ(help.size(), WorkloadHelpView::fixedSize);
    QStringList headings;
    // Headings are told from body text by their bold font, so a bold body label would change this
    // list.
    for (QLabel* label : help.scrollArea()->widget()->findChildren<QLabel*>())
        if (label->font().bold()) headings << label->text();
    EXPECT_EQ(headings, (QStringList{"Find and sort", "Running", "CPU", "RAM and pressure", "Ports", "Stop safely",
                                     "Pause and inspect"}));
    // Wrapped to the popover's width: nothing is cut at the side and the list scrolls down instead.
    EXPECT_LE(help.scrollArea()->widget()->width(), help.scrollArea()->viewport()->width());
    EXPECT_FALSE(help.scrollArea()->horizontalScrollBar()->isVisible());
    EXPECT_GT(help.scrollArea()->verticalScrollBar()->maximum(), 0);
    // Checks each label as well, because a scrolled widget of the right width can still hold a
    // label that reaches past its edge.
    for (QLabel* label : help.scrollArea()->widget()->findChildren<QLabel*>())
        EXPECT_LE(label->geometry().right(), help.scrollArea()->viewport()->width()) << label->text().toStdString();

    QTest::keyClick(help.scrollArea()->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
    // The same object is shown again, so Escape may only hide it; the popover lives on the test's
    // stack and must not delete itself.
    help.show();
    help.doneButton()->click();
    EXPECT_FALSE(help.isVisible());
}

TEST_F(LiveStatusTest, ThePageFramePlacesTheFooterAndOpensHelpAndStopHistory) {
    LiveWorkloadsView page(live, LivePage::ports);
    page.resize(1100, 800);
    page.show();
    // findChildren searches the whole page, so this also rules out a second footer deeper in the
    // layout.
    const auto footers = page.findChildren<LiveFooter*>();
    ASSERT_EQ(footers.size(), 1);
    EXPECT_EQ(footers.front()->shownLabel()->text(), QStringLiteral("0 shown"));

    page.helpButton()->click();
    processEvents();
    // The lookup works only if the popover is a child of the page, which also ties its lifetime to
    // the page.
    auto* help = page.findChild<WorkloadHelpView*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    page.stopHistoryButton()->click();
    processEvents();
    auto* history = page.findChild<ProcessStopHistoryView*>();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    QTest::keyClick(history->list()->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(history->isVisible());
}

// Placement is worked out from rectangles alone, so this test needs no fixture and no window.
TEST(LivePopoverPlacement, BelowTheAnchorTrailingEdgesAlignedAndOnTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    // The two later cases use the same size. With the anchor at y 900, the space below would end
    // at 900 + 30 + 6 + 540 = 1476, past 1000, so the popover goes above at 354. With the anchor
    // at x 10, aligning the right edges gives 130 - 460 = -330, which is raised to 0.
    const QSize size(460, 540);
    // The anchor's right edge is 900 + 120 = 1020, so x is 560, and y is 100 + 30 plus a gap of 6.
    // The bottom at 676 still fits the screen. The edge is x plus width; QRect::right() would be
    // one pixel less.
    EXPECT_EQ(LivePopover::placement(size, QRect(900, 100, 120, 30), screen), QPoint(1020 - 460, 136));
    // No room below: above the anchor.
    EXPECT_EQ(LivePopover::placement(size, QRect(900, 900, 120, 30), screen), QPoint(560, 900 - 6 - 540));
    // Near the leading edge: kept on the screen.
    EXPECT_EQ(LivePopover::placement(size, QRect(10, 100, 120, 30), screen).x(), 0);
}

} // namespace
} // namespace pv
