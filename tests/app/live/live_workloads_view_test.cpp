// A live page: the frame (progress before the first snapshot, toolbar states, arrangement by width, the
// inspector pane), the search and actions row (search, Ctrl+F, clear, per-page controls, stop menu) and the
// table's selection both ways and empty states.

#include "live/inspector/process_inspector_view.hpp"
#include "live/page/face_menu.hpp"
#include "live/page/live_workloads_view.hpp"

#include "build_fonts.hpp"
#include "live/page/live_controls_row.hpp"
#include "live/table/process_table_model.hpp"
#include "live/table/process_table_pane.hpp"
#include "live/table/process_table_view.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace pv {
namespace {

// `scripted` is declared before `live` because it supplies the services `live` is built from, and
// members are destroyed in reverse order. Pages are locals in the tests, so they go before the
// model they show.
class LivePageTest : public test::OffscreenApplicationTest {
protected:
    LivePageTest() { scripted.now = Date::fromUnix(1'800'000'000); }
    // Publishes in the order 10, 11, 12, while the busiest-first order is 12 (cpu 3), 10 (cpu 2),
    // 11 (cpu 1). Tests use the difference to tell table order from snapshot order. Only nginx has
    // a port.
    void publish() {
        live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 10, .name = "bash", .cpu = 2},
                                                             {.pid = 11, .name = "nginx", .cpu = 1, .ports = {test::tcp(8080)}},
                                                             {.pid = 12, .name = "zsh", .cpu = 3}}));
    }
    // The second value has to equal the one the snapshot fixture gives its processes; otherwise
    // the identity matches no row and selections find nothing.
    static ProcessIdentity id(int pid) { return {pid, 1'700'000'000'000'000}; }
    // Returns void because ASSERT_TRUE needs it. A failed assertion ends only this helper, and the
    // calling test goes on.
    static void show(QWidget& page, int width = 1100) {
        page.resize(width, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // Handles the layout and paint events still waiting after exposure, so that callers can
        // read positions and sizes.
        QApplication::processEvents();
    }

    test::ScriptedServices scripted;
    test::TestLiveModel live{scripted.services()};
};

TEST_F(LivePageTest, BeforeTheFirstSnapshotOnlyTheProgressTextShows) {
    LiveWorkloadsView page(live, LivePage::workloads);
    // The page is built before anything is published and kept afterwards, so the second half
    // checks that it updates itself when the first snapshot arrives.
    show(page);
    EXPECT_TRUE(page.showingProgress());
    // isVisible() is true only if the parents are shown as well, which is why the page has to be
    // shown first.
    EXPECT_TRUE(page.progressLabel()->isVisible());
    EXPECT_EQ(page.progressLabel()->text(), QStringLiteral("Reading local processes and listeners\u2026"));
    EXPECT_FALSE(page.processTable()->isVisible());
    EXPECT_FALSE(page.exportButton()->isEnabled());
    EXPECT_FALSE(page.controls()->stopButton()->isEnabled());
    // The heading, toolbar and controls are there already.
    EXPECT_TRUE(page.controls()->isVisible());
    EXPECT_TRUE(page.refreshButton()->isVisible() && page.refreshButton()->isEnabled());

    publish();
    EXPECT_FALSE(page.showingProgress());
    EXPECT_TRUE(page.processTable()->isVisible());
    EXPECT_TRUE(page.exportButton()->isEnabled());
    EXPECT_TRUE(page.controls()->stopButton()->isEnabled());
}

TEST_F(LivePageTest, ToolbarFacesLabelsAndDisabledStates) {
    publish();
    LiveWorkloadsView page(live, LivePage::agents);
    // `face` is the text on the button, `label` the accessible name and `help` the tooltip. Where
    // the face is empty the button shows only its icon, so the label is what names it to a screen
    // reader.
    struct Expected {
        VorixButton* button;
        QString face, label, help;
    };
    for (const Expected& e : {
             Expected{page.helpButton(), "", "Help with processes and measurements",
                      "Explain columns, memory measurements and safe process actions"},
             Expected{page.stopHistoryButton(), "", "Stop history",
                      "Review stops and later matching process observations"},
             Expected{page.exportButton(), "", "Export redacted snapshot",
                      "Save a local JSON snapshot without names, paths, raw PIDs or bind addresses"},
             Expected{page.pauseButton(), "pause", "Pause", "Pause live updates to inspect a stable snapshot"},
             Expected{page.refreshButton(), "", "Refresh processes",
                      "Refresh processes now. Socket scans are spaced at least thirty seconds apart."},
         }) {
        EXPECT_EQ(e.button->text(), e.face);
        EXPECT_EQ(e.button->accessibleName(), e.label);
        EXPECT_EQ(e.button->toolTip(), e.help);
        EXPECT_FALSE(e.button->icon().isNull()) << e.label.toStdString();
    }

    // Paused: the button says resume, and refresh stays available.
    page.pauseButton()->click();
    // The click has to reach the model as well as the button, since the model holds the paused
    // state.
    EXPECT_TRUE(live.paused());
    EXPECT_EQ(page.pauseButton()->text(), QStringLiteral("resume"));
    EXPECT_EQ(page.pauseButton()->accessibleName(), QStringLiteral("Resume"));
    EXPECT_EQ(page.pauseButton()->toolTip(), QStringLiteral("Resume live process updates"));
    EXPECT_TRUE(page.refreshButton()->isEnabled());
    page.pauseButton()->click();
    EXPECT_FALSE(live.paused());
    EXPECT_EQ(page.pauseButton()->text(), QStringLiteral("pause"));

    // While a stop runs, no refresh.
    live.editableState().performingAction = true;
    // Writing to the state directly sends no signal, so the test emits it by hand; the button is
    // checked again after each one.
    emit live.performingActionChanged();
    EXPECT_FALSE(page.refreshButton()->isEnabled());
    live.editableState().performingAction = false;
    emit live.performingActionChanged();
    EXPECT_TRUE(page.refreshButton()->isEnabled());
}

TEST_F(LivePageTest, NarrowPagesPutTheToolbarBelowTheHeadingAndKeepTheTableWide) {
    publish();
    LiveWorkloadsView page(live, LivePage::workloads);
    // The same page goes from 1400 to 700 wide, so this covers rearranging a live page and not
    // just its first layout. The table's minimum drops from 440 to 380 with it.
    show(page, 1400);
    EXPECT_TRUE(page.toolbarBesideHeading());
    EXPECT_TRUE(page.controls()->sideBySide());
    EXPECT_EQ(page.processTable()->minimumWidth(), 440);

    page.resize(700, 700);
    QApplication::processEvents();
    EXPECT_FALSE(page.toolbarBesideHeading());
    EXPECT_EQ(page.processTable()->minimumWidth(), 380);
    // Below the heading (whose doodle alone is 72 high), at the leading edge.
    EXPECT_GE(page.helpButton()->mapTo(&page, QPoint()).y(), LiveWorkloadsView::padding + LiveWorkloadsView::doodleSize);
    EXPECT_EQ(page.helpButton()->mapTo(&page, QPoint()).x(), LiveWorkloadsView::padding);

    // The search and actions row stacks when the field and its actions do not fit side by side.
    LiveControlsRow row(live, LivePage::workloads);
    // The row is tested outside a page, so its width is exactly the one given: 400 stacks it and
    // 900 puts it side by side again.
    show(row, 400);
    EXPECT_FALSE(row.sideBySide());
    EXPECT_GT(row.stopButton()->mapTo(&row, QPoint()).y(), row.searchField()->mapTo(&row, QPoint()).y());
    // The position is that of the button's parent within the row: once stacked, the actions start
    // at the left edge.
    EXPECT_EQ(row.stopButton()->parentWidget()->x(), 0);
    row.resize(900, 100);
    QApplication::processEvents();
    EXPECT_TRUE(row.sideBySide());
}

TEST_F(LivePageTest, TheInspectorShowsWhileAProcessIsInspected) {
    publish();
    LiveWorkloadsView page(live, LivePage::workloads);
    show(page);
    EXPECT_FALSE(page.inspectorPane()->isVisible());
    EXPECT_EQ(page.inspected(), nullptr);

    // Two selected: the first in the table (busiest first), not in the snapshot.
    live.setSelection({id(10), id(12)});
    // zsh (cpu 3) comes before bash (cpu 2) in the table, though bash is first in the snapshot, so
    // pid 12 is expected.
    ASSERT_NE(page.inspected(), nullptr);
    EXPECT_EQ(page.inspected()->id().pid, 12);
    EXPECT_TRUE(page.inspectorPane()->isVisible());
    EXPECT_EQ(page.inspectorPane()->width(), 320);
    // The pane is a scroll area and the inspector is the widget inside it. The pointer is kept to
    // the end of the test, so the same inspector must be reused and must outlive the hiding of its
    // pane.
    auto* inspector = dynamic_cast<ProcessInspectorView*>(page.inspectorPane()->widget());
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->inspected());
    EXPECT_EQ(inspector->inspected()->id().pid, 12);

    // The search hides both: the first of the snapshot stays inspected.
    live.setSearch("nginx");
    // The search leaves only nginx, which is not selected. With no selected row in the table,
    // snapshot order decides, and that puts pid 10 before 12.
    ASSERT_NE(page.inspected(), nullptr);
    EXPECT_EQ(page.inspected()->id().pid, 10);
    EXPECT_EQ(inspector->inspected()->id().pid, 10);

    // Both exit: the pane goes and the table fills the split.
    live.setSearch({});
    live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 11, .name = "nginx", .cpu = 1}}));
    EXPECT_EQ(page.inspected(), nullptr);
    EXPECT_FALSE(page.inspectorPane()->isVisible());
    EXPECT_FALSE(inspector->inspected());
}

TEST_F(LivePageTest, SearchTypingFiltersClearingKeepsFocusAndCtrlFFocusesTheField) {
    publish();
    LiveWorkloadsView page(live, LivePage::workloads);
    show(page);
    LiveControlsRow* controls = page.controls();
    // A widget has focus only in the active window, so without this the hasFocus() checks below
    // could fail.
    QApplication::setActiveWindow(&page);
    // Focus starts in the table to show that the shortcut works from there and not just from the
    // field itself.
    page.processTable()->table()->setFocus();
    QTest::keyClick(page.processTable()->table(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(controls->searchField()->hasFocus());
    EXPECT_FALSE(controls->clearButton()->isVisible());

    // Of the three names only nginx contains "ngi", hence one row. Keys are typed one by one, so
    // the filter follows the text as it grows.
    QTest::keyClicks(controls->searchField(), "ngi");
    EXPECT_EQ(live.search(), "ngi");
    EXPECT_EQ(page.processTable()->tableModel()->rowCount(), 1);
    EXPECT_TRUE(page.processTable()->emptyTitle().isEmpty());
    EXPECT_TRUE(controls->clearButton()->isVisible());

    // These keys are added to what is there, so the search is now "ngizzz" and matches nothing.
    QTest::keyClicks(controls->searchField(), "zzz");
    EXPECT_EQ(page.processTable()->emptyTitle(), QStringLiteral("No matches"));
    controls->clearButton()->click();
    EXPECT_TRUE(live.search().empty());
    EXPECT_TRUE(controls->searchField()->text().isEmpty());
    EXPECT_FALSE(controls->clearButton()->isVisible());
    // The clear button hides itself once the field is empty, so the focus has to be in the field
    // for typing to go on.
    EXPECT_TRUE(controls->searchField()->hasFocus());
    EXPECT_EQ(page.processTable()->tableModel()->rowCount(), 3);
}

TEST_F(LivePageTest, TheKeyboardsPlaceShowsOnEveryButtonItTabsOnto) {
    publish();
    LiveWorkloadsView page(live, LivePage::workloads);
    pulseTheme(&page); // as in the main window
    show(page);
    QApplication::setActiveWindow(&page);
    // The page owns both buttons as their parent. They are in no layout and were added after the
    // page was shown, so they are sized and shown by hand below.
    auto* plain = new VorixButton(QStringLiteral("refresh"), false, &page);
    auto* prominent = new VorixButton(QStringLiteral("start"), true, &page);
    for (VorixButton* button : {plain, prominent}) {
        button->resize(button->sizeHint());
        button->show();
    }
    const std::pair<const char*, QWidget*> buttons[] = {{"group", page.controls()->groupButton()},
                                                        {"stop", page.controls()->stopButton()},
                                                        {"plain", plain},
                                                        {"prominent", prominent}};
    for (const auto& [name, button] : buttons) {
        ASSERT_TRUE(button->focusPolicy() & Qt::TabFocus) << name;
        // Taken before the button has focus. Comparing it with the later image proves that the
        // ring comes from the focus and is not part of the normal border.
        const QImage before = button->grab().toImage();
        // The Tab reason makes this count as keyboard focus, which a control may draw differently
        // from focus by mouse.
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus()) << name;
        const QImage after = button->grab().toImage();
        // Halfway down the leading edge, just inside it, a ring in the theme's ink, which the control did not
        // show there before.
        const int y = button->height() / 2;
        // The colours must match exactly. Halfway down, the edge is clear of the corners, where
        // smoothing would blend the ink with the background.
        const QRgb ink = PulseTheme::ink.toQColor().rgb();
        EXPECT_EQ(after.pixel(1, y), ink) << name;
        EXPECT_NE(before.pixel(1, y), ink) << name;
        button->clearFocus();
    }
}

TEST_F(LivePageTest, SelectionGoesBothWaysAndSurvivesAReorderingPass) {
    publish();
    ProcessTablePane view(live, LivePage::workloads);
    auto* model = view.tableModel();
    // Select adds to what is already selected, so the second call keeps the first row. Rows
    // extends each selection across all columns.
    view.table()->selectionModel()->select(model->indexOf(id(10)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.table()->selectionModel()->select(model->indexOf(id(11)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The model's selection is a set of identities and not of row numbers, which is what lets it
    // survive the reordering below.
    EXPECT_EQ(live.state().selection, (std::unordered_set<ProcessIdentity>{id(10), id(11)}));

    // A pass that reverses the order keeps both rows selected in the view.
    live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 10, .name = "bash", .cpu = 9},
                                                         {.pid = 11, .name = "nginx", .cpu = 8},
                                                         {.pid = 12, .name = "zsh", .cpu = 0}}));
    // selectedRows() promises no order, so the pids are sorted before comparing. Sorting them as
    // text works because both have two digits.
    QStringList picked;
    for (const QModelIndex& i : view.table()->selectionModel()->selectedRows())
        picked << QString::number(model->process(i)->id().pid);
    picked.sort();
    EXPECT_EQ(picked, (QStringList{"10", "11"}));
    EXPECT_EQ(live.state().selection.size(), 2u);

    // A search that hides one of them keeps it selected.
    live.setSearch("bash");
    EXPECT_EQ(live.state().selection, (std::unordered_set<ProcessIdentity>{id(10), id(11)}));
    live.setSearch({});

    // The other direction: a selection set in the model replaces the one in the view, so rows 10
    // and 11 must be deselected and not just joined by 12.
    live.setSelection({id(12)});
    const QModelIndexList rows = view.table()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(model->process(rows[0])->id().pid, 12);
}

TEST_F(LivePageTest, ControlsFollowThePageAndTheModel) {
    publish();
    LiveControlsRow processes(live, LivePage::workloads);
    // A control the page does not have is a null pointer, not a hidden button. Workloads has
    // grouping but no oldest-first button; ports has the reverse.
    ASSERT_NE(processes.groupButton(), nullptr);
    EXPECT_EQ(processes.oldestFirstButton(), nullptr);
    EXPECT_EQ(processes.groupButton()->text(), QStringLiteral("group \u00b7 off"));
    const auto items = processes.groupButton()->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    // Each item shows its raw value in lower case and reads as the raw value itself.
    const QStringList faces{"off", "kind", "app", "category"}, labels{"Off", "Kind", "App", "Category"};
    for (int i = 0; i < 4; ++i) {
        // face() is what the menu draws and text() what is read out, so the two are checked
        // separately.
        EXPECT_EQ(FaceMenu::face(items[i]), faces[i]);
        EXPECT_EQ(items[i]->text(), labels[i]);
    }
    // The icon marks the grouping in force. Choosing another item has to move it, as the checks
    // after the trigger show.
    EXPECT_FALSE(items[0]->icon().isNull());
    items[1]->trigger();
    EXPECT_EQ(live.state().grouping, ProcessGrouping::kind);
    EXPECT_EQ(processes.groupButton()->text(), QStringLiteral("group \u00b7 kind"));
    EXPECT_TRUE(items[0]->icon().isNull());
    EXPECT_FALSE(items[1]->icon().isNull());
    EXPECT_TRUE(processes.stopButton()->isEnabled());
    live.editableState().performingAction = true;
    emit live.performingActionChanged();
    EXPECT_FALSE(processes.stopButton()->isEnabled());

    LiveControlsRow ports(live, LivePage::ports);
    EXPECT_EQ(ports.groupButton(), nullptr);
    ASSERT_NE(ports.oldestFirstButton(), nullptr);
    EXPECT_EQ(ports.oldestFirstButton()->text(), QStringLiteral("Oldest first"));
    ports.oldestFirstButton()->click();
    // Start time with `true` puts the earliest start first, which is what the button's label
    // promises.
    EXPECT_EQ(live.state().sortOrder, (ProcessSortOrder{{ProcessSortKey::started, true}}));
    // Qt emits this just before a menu opens. Emitting it by hand lets the menu prepare its
    // entries without a popup that would wait for input.
    emit ports.stopButton()->menu()->aboutToShow();
    const auto stops = ports.stopButton()->menu()->actions();
    ASSERT_EQ(stops.size(), 2);
    // Nothing is selected, so the count is 0 and the entry is disabled. The next one counts 1
    // because only nginx listens.
    EXPECT_EQ(stops[0]->text(), QStringLiteral("Selected processes (0)\u2026"));
    EXPECT_FALSE(stops[0]->isEnabled());
    EXPECT_EQ(stops[1]->text(), QStringLiteral("All matching listeners (1)\u2026"));

    LiveControlsRow agents(live, LivePage::agents);
    EXPECT_NE(agents.oldestFirstButton(), nullptr);
    emit agents.stopButton()->menu()->aboutToShow();
    const auto agentStops = agents.stopButton()->menu()->actions();
    ASSERT_EQ(agentStops.size(), 4);
    EXPECT_EQ(FaceMenu::face(agentStops[3]), QStringLiteral("all shown agent families\u2026"));
    EXPECT_EQ(agentStops[3]->text(), QStringLiteral("All shown agent families\u2026"));
    // Not every entry has a face of its own; for the first one face() gives the plain text.
    EXPECT_EQ(FaceMenu::face(agentStops[0]), agentStops[0]->text());
    EXPECT_FALSE(agentStops[3]->isEnabled()); // no agent rows
}

TEST_F(LivePageTest, TextWithoutAStyleOfItsOwnIsInTheThemesFace) {
    // The theme's fonts have to be registered first, or Qt would put another family in their place
    // and the family checks would fail.
    ASSERT_TRUE(test::registerBuildFonts());
    publish();
    LiveWorkloadsView page(live, LivePage::workloads);
    show(page);
    const QString sans = PulseTheme::palette().sansFont;
    // The table in the theme's sans face at 13 px, the search field and the progress text at the theme's 16.
    const QFont table = page.processTable()->table()->font();
    // QFontInfo gives the family really in use, while QFont gives only the one asked for, so a
    // silent substitution shows up here.
    EXPECT_EQ(QFontInfo(table).family(), sans);
    EXPECT_EQ(table.pixelSize(), 13);
    for (const QFont& font : {page.controls()->searchField()->font(), page.progressLabel()->font()}) {
        EXPECT_EQ(QFontInfo(font).family(), sans);
        EXPECT_EQ(font.pixelSize(), 16);
    }
}

TEST_F(LivePageTest, EmptyStatesSayWhy) {
    // One plain process gives workloads a row but leaves ports and agents without any, so two of
    // the panes start out empty.
    live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 10, .name = "bash", .cpu = 2}}));
    ProcessTablePane ports(live, LivePage::ports);
    EXPECT_EQ(ports.emptySymbol(), QStringLiteral("network"));
    ProcessTablePane agents(live, LivePage::agents);
    EXPECT_EQ(agents.emptySymbol(), QStringLiteral("terminal"));
    ProcessTablePane processes(live, LivePage::workloads);
    EXPECT_TRUE(processes.emptyTitle().isEmpty());
    EXPECT_TRUE(processes.emptySymbol().isEmpty());

    // Nothing searched means nothing was matched: the page says what it has none of.
    const QString agentsText = QStringLiteral("Known local agent sessions appear here, including idle ones. Nested "
                                              "agent tools stay in the owning workload and process list.");
    // The hint depends on `system`: "include system processes" is suggested only while they are
    // left out. The agents pane is expected to show the same text with and without a search.
    const struct {
        const ProcessTablePane* pane;
        std::string search;
        bool system;
        QString title;
        QString text;
    } cases[] = {
        {&ports, "", true, "No listening processes observed", "Inspection can be limited by Linux permissions."},
        {&ports, "", false, "No listening processes observed", "System processes are not included."},
        {&ports, "zzz", true, "No matches",
         "Try another name, app, role or port. Inspection can be limited by Linux permissions."},
        {&ports, "zzz", false, "No matches", "Try another name, app, role or port, or include system processes."},
        {&agents, "", false, "No agent sessions observed", agentsText},
        {&agents, "zzz", true, "No matches", agentsText},
        {&processes, "zzz", false, "No matches", "Try another name, app, role or port, or include system processes."},
    };
    // All three panes watch the one model, so setting it once updates each of them. Every case
    // sets both values, so none depends on the case before it.
    for (const auto& c : cases) {
        live.setIncludeSystem(c.system);
        live.setSearch(c.search);
        EXPECT_EQ(c.pane->emptyTitle(), c.title) << c.search << c.system;
        EXPECT_EQ(c.pane->emptyText(), c.text) << c.search << c.system;
    }
}

TEST_F(LivePageTest, TurningToAnotherPageResetsWhatDependsOnThePage) {
    publish();
    live.setSearch("nginx");
    live.setSelection({id(11)});
    live.setGrouping(ProcessGrouping::kind);
    live.setSortOrder({{ProcessSortKey::name, true}});
    LiveWorkloadsView::turnToPage(live, LivePage::ports);
    EXPECT_TRUE(live.search().empty());
    EXPECT_TRUE(live.state().selection.empty());
    // Each page brings its own sort order: ports by number ascending, memory with the largest
    // first. The name order set above must not carry over, while the grouping does.
    EXPECT_EQ(live.state().sortOrder, (ProcessSortOrder{{ProcessSortKey::port, true}}));
    EXPECT_EQ(live.state().grouping, ProcessGrouping::kind);
    EXPECT_EQ(live.rows(LivePage::ports).size(), 1u);
    LiveWorkloadsView::turnToPage(live, LivePage::memory);
    EXPECT_EQ(live.state().sortOrder, (ProcessSortOrder{{ProcessSortKey::memory, false}}));
}

// The empty state must reach the screen, not only the widget tree: a pass holds the table's repaints while
// it runs, and what it shows over the emptied table must be drawn when it ends.
TEST_F(LivePageTest, APassThatEmptiesATableDrawsItsEmptyState) {
    // Each process plays one part: nginx is the only listener and claude the only agent session,
    // while bash belongs to neither. Leaving one out of a pass empties exactly the page that
    // depends on it.
    const test::Proc bash{.pid = 10, .name = "bash", .cpu = 2};
    const test::Proc nginx{.pid = 11, .name = "nginx", .cpu = 1, .ports = {test::tcp(8080)}};
    const test::Proc claude{.pid = 12, .name = "claude", .executable = "/usr/local/bin/claude", .cpu = 1, .terminal = true};
    const auto pass = [&](const std::vector<test::Proc>& procs) {
        live.publishSnapshot(test::snapshotAt(scripted.now, procs));
        live.retainAgentState();
    };
    // `search` is in force before the pane is built; `empty` then removes the last row, either by
    // searching or by a pass without that process.
    const struct {
        const char* name;
        LivePage page;
        std::string search;
        std::function<void()> empty;
        QString title;
    } cases[] = {
        {"a search with no match", LivePage::workloads, "", [&] { live.setSearch("zzz"); }, "No matches"},
        {"the last matching process stops", LivePage::memory, "nginx", [&] { pass({bash, claude}); }, "No matches"},
        {"the last listener stops", LivePage::ports, "", [&] { pass({bash, claude}); }, "No listening processes observed"},
        {"the last agent session ends", LivePage::agents, "", [&] { pass({bash, nginx}); }, "No agent sessions observed"},
    };
    for (const auto& c : cases) {
        // Puts back the full starting state, since the case before may have left a search or a
        // shorter process list in the shared model.
        live.setSearch("");
        pass({bash, nginx, claude});
        live.setSearch(c.search);
        // The table must have rows first; otherwise the case would test a pane that was empty from
        // the start and not one that becomes empty.
        ASSERT_FALSE(live.rows(c.page).empty()) << c.name;
        ProcessTablePane pane(live, c.page);
        pane.resize(800, 500);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        // Lets the filled table be drawn first, so that the empty state has to replace something
        // already on the screen.
        QApplication::processEvents();
        ASSERT_TRUE(pane.emptyTitle().isEmpty()) << c.name;

        c.empty();
        ASSERT_EQ(pane.emptyTitle(), c.title) << c.name;
        QLabel* title = nullptr;
        // Other labels may hold the same text, so only a visible one counts. Without one, the test
        // stops before using its position.
        for (QLabel* label : pane.findChildren<QLabel*>())
            if (label->text() == c.title && label->isVisible()) title = label;
        ASSERT_NE(title, nullptr) << c.name;
        // The title's light ink on the table's dark ground, where the title lies, in what the screen holds.
        const QRect place(title->mapTo(&pane, QPoint(0, 0)), title->size());
        const auto inked = [&] {
            // Reads the window from the screen. Grabbing the widget would paint it afresh and so
            // hide a repaint that never happened.
            const QImage shown = pane.screen()->grabWindow(pane.winId()).toImage();
            int light = 0;
            // The bounds are inclusive because QRect's bottom() and right() are the last row and
            // column inside the rectangle.
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x)
                    if (shown.pixelColor(x, y).lightness() > 150) ++light;
            // Lightness runs from 0 to 255. Asking for more than 30 light pixels keeps a few stray
            // ones from passing as a title.
            return light > 30;
        };
        // Painting happens in a later turn of the event loop, so the check is handed over as a
        // function that can be repeated and not as a single result.
        EXPECT_TRUE(waitFor(inked)) << c.name;
    }
}

} // namespace
} // namespace pv
