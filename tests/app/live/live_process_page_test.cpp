// A live page: the search field and Ctrl+F, the selection both ways, the empty states and the controls row.

#include "live/live_process_page.hpp"

#include "live/process_table_model.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace pv {
namespace {

// Drives a live page as a user would and checks that page and model stay in step. Typing,
// selecting and button state are followed from the view into the model and back again, through one
// model shared by the pages a test creates. The fixture publishes three processes, of which only
// nginx listens on a port, so the expected row and menu counts follow from that snapshot. Where a
// test writes model state directly, it also emits the matching signal, since the page learns of
// changes that way.
class LivePageTest : public test::OffscreenApplicationTest {
protected:
    LivePageTest() {
        // This runs after the model member has been built from the services. The model still sees
        // the new time because its clock was given the address of scripted.now.
        scripted.now = Date::fromUnix(1'800'000'000);
        live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 10, .name = "bash", .cpu = 2},
                                                             {.pid = 11, .name = "nginx", .cpu = 1, .ports = {test::tcp(8080)}},
                                                             {.pid = 12, .name = "zsh", .cpu = 3}}));
    }
    // The second number has to equal the one carried by the fixture's processes, since an identity
    // is the pid together with that value and indexOf looks up the pair.
    static ProcessIdentity id(int pid) { return {pid, 1'700'000'000'000'000}; }

    test::ScriptedServices scripted;
    test::TestLiveModel live{scripted.services()};
};

TEST_F(LivePageTest, SearchTypingFiltersAndCtrlFFocusesTheField) {
    LiveProcessPage page(live, LivePage::workloads);
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Focus starts in the table, so the shortcut has to work from there and actually move it.
    page.table()->setFocus();
    // Qt gives keyboard focus only within the active window, so hasFocus() below would stay false
    // without this.
    QApplication::setActiveWindow(&page);
    QTest::keyClick(page.table(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(page.searchField()->hasFocus());

    QTest::keyClicks(page.searchField(), "ngi");
    EXPECT_EQ(live.search(), "ngi");
    EXPECT_EQ(page.tableModel()->rowCount(), 1);
    EXPECT_TRUE(page.emptyTitle().isEmpty());

    // The keys are added to the text already typed, which makes the search "ngizzz" and matches no
    // process.
    QTest::keyClicks(page.searchField(), "zzz");
    EXPECT_EQ(page.emptyTitle(), QStringLiteral("No matches"));
    // This time the change starts in the model: the field has to empty itself and the three rows
    // have to return.
    live.setSearch({});
    EXPECT_TRUE(page.searchField()->text().isEmpty());
    EXPECT_EQ(page.tableModel()->rowCount(), 3);
}

TEST_F(LivePageTest, SelectionGoesBothWaysAndSurvivesAReorderingPass) {
    LiveProcessPage page(live, LivePage::workloads);
    auto* model = page.tableModel();
    // Select adds to what is already selected and Rows widens it to the whole row, so the second
    // call keeps pid 10.
    page.table()->selectionModel()->select(model->indexOf(id(10)),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page.table()->selectionModel()->select(model->indexOf(id(11)),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(live.state().selection, (std::unordered_set<ProcessIdentity>{id(10), id(11)}));

    // A pass that reverses the order keeps both rows selected in the view.
    live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 10, .name = "bash", .cpu = 9},
                                                         {.pid = 11, .name = "nginx", .cpu = 8},
                                                         {.pid = 12, .name = "zsh", .cpu = 0}}));
    QStringList picked;
    for (const QModelIndex& i : page.table()->selectionModel()->selectedRows())
        picked << QString::number(model->process(i)->id().pid);
    // selectedRows() promises no order, so the pids are sorted before the comparison.
    picked.sort();
    EXPECT_EQ(picked, (QStringList{"10", "11"}));
    EXPECT_EQ(live.state().selection.size(), 2u);

    // The opposite direction: setting the model's selection replaces the two rows in the view
    // instead of adding to them.
    live.setSelection({id(12)});
    const QModelIndexList rows = page.table()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(model->process(rows[0])->id().pid, 12);
}

TEST_F(LivePageTest, ControlsFollowThePageAndTheModel) {
    LiveProcessPage processes(live, LivePage::workloads);
    ASSERT_NE(processes.groupButton(), nullptr);
    EXPECT_EQ(processes.groupButton()->text(), QStringLiteral("group \u00b7 off"));
    live.setGrouping(ProcessGrouping::kind);
    EXPECT_EQ(processes.groupButton()->text(), QStringLiteral("group \u00b7 kind"));
    EXPECT_TRUE(processes.stopButton()->isEnabled());
    // Writing the field directly emits nothing, so the signal is sent by hand to make the page
    // read the new value.
    live.editableState().performingAction = true;
    emit live.performingActionChanged();
    EXPECT_FALSE(processes.stopButton()->isEnabled());

    LiveProcessPage ports(live, LivePage::ports);
    EXPECT_EQ(ports.groupButton(), nullptr);
    // Stands in for opening the menu, so the entries are checked as they are when it is about to
    // appear, without a popup on the screen.
    emit ports.stopButton()->menu()->aboutToShow();
    const auto items = ports.stopButton()->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    // The selection is empty, so the entry shows 0 and is disabled, while the next one counts the
    // single listener, nginx on 8080.
    EXPECT_EQ(items[0]->text(), QStringLiteral("Selected processes (0)\u2026"));
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_EQ(items[1]->text(), QStringLiteral("All matching listeners (1)\u2026"));
}

TEST_F(LivePageTest, EmptyStatesSayWhy) {
    // A lone shell has no port and is no agent, so two pages are empty while the search field is
    // blank. That is why the title differs from the "No matches" shown for a failed search.
    live.publishSnapshot(test::snapshotAt(scripted.now, {{.pid = 10, .name = "bash", .cpu = 2}}));
    LiveProcessPage ports(live, LivePage::ports);
    EXPECT_EQ(ports.emptyTitle(), QStringLiteral("No matching processes observed"));
    LiveProcessPage agents(live, LivePage::agents);
    EXPECT_EQ(agents.emptyTitle(), QStringLiteral("No matching processes observed"));
    LiveProcessPage processes(live, LivePage::workloads);
    EXPECT_TRUE(processes.emptyTitle().isEmpty());
}

} // namespace
} // namespace pv
