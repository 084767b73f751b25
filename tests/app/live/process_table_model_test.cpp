// The process table's item model: passes change it in place by process identity, header clicks write the
// live model's sort order, and the page decides the columns.

#include "live/table/process_table_model.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "sampling_fixtures.hpp"

#include "live/footer_status.hpp"
#include "live/metric_tiles.hpp"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <random>

namespace pv {
namespace {

using test::Proc;
using Column = ProcessTableModel::Column;

class ProcessTable : public test::OffscreenApplicationTest {
protected:
    ProcessTable() { scripted.now = Date::fromUnix(1'800'000'000); }

    // Replaces the model's snapshot. A process listed without a start time gets
    // 1'700'000'000'000'000, which the tests use together with the pid to look up its row.
    void pass(const std::vector<Proc>& procs) { live.publishSnapshot(test::snapshotAt(scripted.now, procs)); }

    // Pids in the order shown from top to bottom; with grouping on, this is section after section,
    // without the section headings.
    static std::vector<int> pids(const ProcessTableModel& table) {
        std::vector<int> out;
        for (const LiveProcess* p : table.displayedRows()) out.push_back(p->id().pid);
        return out;
    }

    // Declared before live, whose initializer takes its services from here.
    test::ScriptedServices scripted;
    test::TestLiveModel live{scripted.services()};
};

TEST_F(ProcessTable, APassChangesRowsInPlaceAndKeepsSelectionThroughAReorder) {
    // The default order is CPU, busiest first, so the readings 3, 2, 1 give the rows 10, 11, 12.
    pass({{.pid = 10, .name = "a", .cpu = 3}, {.pid = 11, .name = "b", .cpu = 2}, {.pid = 12, .name = "c", .cpu = 1}});
    ProcessTableModel table(live, LivePage::workloads);
    // Listens to the model's signals and checks them against its contents throughout the test.
    // With Fatal, a wrong row count or a missing begin or end stops the run at once.
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(pids(table), (std::vector<int>{10, 11, 12}));

    QItemSelectionModel selection(&table);
    // With Rows the whole row is selected, which selectedRows needs in order to report it.
    selection.select(table.indexOf({11, 1'700'000'000'000'000}), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index to 12 and leaves the selection on 11, so the two can be
    // followed separately through the reorder.
    selection.setCurrentIndex(table.indexOf({12, 1'700'000'000'000'000}), QItemSelectionModel::NoUpdate);
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);

    // 10 goes, 13 comes, the order reverses and 11's reading changes.
    QSignalSpy layouts(&table, &QAbstractItemModel::layoutChanged);
    pass({{.pid = 11, .name = "b", .cpu = 0.5, .memory = 4096}, {.pid = 12, .name = "c", .cpu = 5},
          {.pid = 13, .name = "d", .cpu = 9}});
    // A reset would make every held index invalid and lose the selection, so a pass must get by
    // with removals, insertions, moves and value changes.
    EXPECT_EQ(resets.count(), 0);
    // One removal for 10 and one insertion for 13. Turning the remaining rows round is a single
    // layout change, not a series of removals and insertions.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(layouts.count(), 1);
    // The new readings are 9 for 13, 5 for 12 and 0.5 for 11.
    EXPECT_EQ(pids(table), (std::vector<int>{13, 12, 11}));

    const QModelIndexList picked = selection.selectedRows();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(table.process(picked[0])->id().pid, 11);
    EXPECT_EQ(table.process(selection.currentIndex())->id().pid, 12);
    // Columns on this page count from 0: icon, process, running, CPU, memory, ports. That makes 3
    // the CPU, 4 the memory and 1 the name.
    const int cpu = 3;
    EXPECT_EQ(table.data(table.index(0, cpu), ProcessTableModel::rawValueRole).toDouble(), 9.0);
    // Row 2 is process 11, now last, and carries the memory reading of this pass.
    EXPECT_EQ(table.data(table.index(2, 4), ProcessTableModel::rawValueRole).toULongLong(), 4096u);
    EXPECT_EQ(table.data(table.index(2, 1)).toString(), QStringLiteral("b"));

    // An equal pass announces values only.
    removed.clear();
    inserted.clear();
    layouts.clear();
    // The same processes in the same order; only 11's memory reading goes back to its default,
    // which is a change of value and not of structure.
    pass({{.pid = 11, .name = "b", .cpu = 0.5}, {.pid = 12, .name = "c", .cpu = 5}, {.pid = 13, .name = "d", .cpu = 9}});
    // Counts cannot be negative, so a sum of 0 means that each is 0. The reset spy was not cleared
    // and therefore covers both passes.
    EXPECT_EQ(removed.count() + inserted.count() + layouts.count() + resets.count(), 0);
}

TEST_F(ProcessTable, GroupsAreSectionsWithCountsAndRowsMoveBetweenThem) {
    // claude is the one process that counts as an agent; bash and zsh share the other section.
    pass({{.pid = 10, .name = "bash", .cpu = 2},
          {.pid = 11, .name = "claude", .executable = "/usr/local/bin/claude", .cpu = 1, .terminal = true},
          {.pid = 12, .name = "zsh", .cpu = 3}});
    ProcessTableModel table(live, LivePage::workloads);
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Set after the table was built, so the table has to follow the model's change of grouping.
    live.setGrouping(ProcessGrouping::kind);
    EXPECT_TRUE(table.groupsRows());
    // Without a parent, rowCount counts the sections. The processes are children of their
    // section's index, as the count of 2 below it shows.
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.data(table.index(0, 0)).toString(), QStringLiteral("Agents \u00b7 1"));
    EXPECT_TRUE(table.data(table.index(0, 0), ProcessTableModel::groupRole).toBool());
    // A heading is no process, so it must not become part of a selection.
    EXPECT_FALSE(table.flags(table.index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(table.rowCount(table.index(1, 0)), 2);

    // A persistent index is kept up to date by the model's own signals. When the agent section
    // goes, the parent of this one moves from row 1 to row 0, and the index must follow it.
    const QPersistentModelIndex zsh = table.indexOf({12, 1'700'000'000'000'000}, 1);
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    // The agent goes: its section goes with it; zsh now leads its section.
    pass({{.pid = 10, .name = "bash", .cpu = 2}, {.pid = 12, .name = "zsh", .cpu = 3}});
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(table.rowCount(), 1);
    // Must hold before the index is used for a lookup below.
    ASSERT_TRUE(zsh.isValid());
    EXPECT_EQ(table.process(zsh)->id().pid, 12);
    EXPECT_EQ(zsh.column(), 1);

    // The agents page ignores the grouping.
    ProcessTableModel agents(live, LivePage::agents);
    EXPECT_FALSE(agents.groupsRows());
}

// Many passes with churn, reordering and processes changing section: after each one the table shows exactly
// the live model's rows with this pass's readings, and every held index still points at its own process.
TEST_F(ProcessTable, EveryPassShowsTheNewRowsAndKeepsHeldIndexesOnTheirProcesses) {
    // Run once flat and once with sections, because with sections a row can also change its
    // parent. Both rounds use the same model, so each sets its own grouping and publishes its own
    // first pass.
    for (const ProcessGrouping grouping : {ProcessGrouping::none, ProcessGrouping::kind}) {
        SCOPED_TRACE(grouping == ProcessGrouping::none ? "flat" : "grouped");
        // A fixed seed, so that a failure comes back on the next run and both groupings start from
        // the same sequence.
        std::mt19937 random(7);
        std::vector<std::int32_t> alive;
        for (std::int32_t pid = 100; pid < 220; ++pid) alive.push_back(pid);
        // Above the first pids, 100 to 219, so a newcomer never takes the pid of a process that
        // went.
        std::int32_t nextPid = 1000;
        int round = 0;
        // The readings change every pass; some processes turn into an agent and back, changing section.
        const auto agentAt = [](std::int32_t pid, int round) { return pid % 3 == 0 && (pid + round) % 5 == 0; };
        // Reads alive and round at the time of the call, so both must be up to date before it is
        // used.
        const auto procsOf = [&] {
            std::vector<Proc> out;
            for (const std::int32_t pid : alive) {
                const bool agent = agentAt(pid, round);
                // The CPU reading rises by 1.7 each round and wraps below 50: pid 100 reads 10.0
                // in round 0 and 11.7 in round 1. Rows that wrap fall from the top to the bottom,
                // which is what reorders the table. No two processes in a pass share a reading, so
                // the order has no ties.
                out.push_back({.pid = pid,
                               .name = agent ? "claude" : (pid % 2 ? "bash" : "zsh"),
                               .executable = agent ? "/usr/local/bin/claude" : "/usr/bin/tool",
                               .cpu = static_cast<double>((pid * 31 + round * 17) % 500) / 10,
                               .memory = static_cast<std::uint64_t>(pid) * 4096 + static_cast<std::uint64_t>(round),
                               .terminal = agent});
            }
            return out;
        };
        live.setGrouping(grouping);
        // Round 0 is published before the table exists, so the table starts out filled and the spy
        // sees only what later passes do.
        pass(procsOf());
        ProcessTableModel table(live, LivePage::workloads);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);

        // A held index together with the pid it has to stay on, since an index that became invalid
        // can no longer say whose it was.
        struct Held {
            std::int32_t pid;
            QPersistentModelIndex index;
            // Gone, or moved to another section (a removal there and an insertion elsewhere).
            bool lost = false;
        };
        std::vector<Held> held;
        for (const std::int32_t pid : {100, 150, 171, 199, 219})
            held.push_back({pid, QPersistentModelIndex(table.indexOf({pid, 1'700'000'000'000'000}, 4))});
        // Counts in the outer variable on purpose, as procsOf sees that one by reference; a new
        // variable declared here would leave the readings at round 0.
        for (round = 1; round <= 15; ++round) {
            // Some go, some come.
            std::shuffle(alive.begin(), alive.end(), random);
            // After the shuffle the last five are a random choice. Five newcomers replace them, so
            // the table stays at 120 processes while the order of the input changes as well.
            alive.resize(alive.size() - 5);
            for (int i = 0; i < 5; ++i) alive.push_back(nextPid++);
            const std::vector<Proc> procs = procsOf();
            pass(procs);

            // The expected order is taken from the model and not worked out here, so this checks
            // that the table agrees with the model.
            std::vector<int> expected;
            if (grouping == ProcessGrouping::none) {
                for (const LiveProcess& p : live.rows(LivePage::workloads)) expected.push_back(p.id().pid);
            } else {
                for (const ProcessGroup& group : live.groupedRows(LivePage::workloads))
                    for (const LiveProcess& p : group.rows) expected.push_back(p.id().pid);
            }
            // Stops at the first difference, since the checks on held indexes mean little once the
            // rows are wrong.
            ASSERT_EQ(pids(table), expected) << "round " << round;
            for (Held& h : held) {
                const std::int32_t pid = h.pid;
                const QPersistentModelIndex& index = h.index;
                // Once lost, an index stays lost, even if its process later returns to the old
                // section. In the grouped run, 150 is an agent in round 0 but not in round 1, and
                // 171 becomes one in round 4. 100 and 199 are not divisible by 3 and can only be
                // lost by ending.
                h.lost = h.lost || std::find(alive.begin(), alive.end(), pid) == alive.end() ||
                         (grouping != ProcessGrouping::none && agentAt(pid, round) != agentAt(pid, round - 1));
                ASSERT_EQ(index.isValid(), !h.lost) << pid << " round " << round;
                if (h.lost) continue;
                ASSERT_EQ(table.process(index)->id().pid, pid);
                EXPECT_EQ(index.column(), 4);
                // The memory reading carries both pid and round, so a stale value or another row's
                // value shows: pid 100 in round 3 must read 409603.
                EXPECT_EQ(table.data(index, ProcessTableModel::rawValueRole).toULongLong(),
                          static_cast<std::uint64_t>(pid) * 4096 + static_cast<std::uint64_t>(round));
            }
        }
        // Covers all 15 passes of this grouping.
        EXPECT_EQ(resets.count(), 0);
    }
}

TEST_F(ProcessTable, HeaderClicksAndColumnsPerPage) {
    pass({{.pid = 10, .name = "a", .cpu = 1}});
    ProcessTableModel table(live, LivePage::workloads);
    EXPECT_EQ(table.columns(), (std::vector<Column>{Column::icon, Column::process, Column::running, Column::cpu,
                                                    Column::memory, Column::ports}));
    EXPECT_EQ(table.activeColumn(), 3); // busiest first by default
    EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("process"));

    struct Click {
        int column;
        ProcessSortComparator expected;
    };
    // The clicks build on each other: each starts from the order the one before it left, so their
    // sequence must not be changed.
    const std::vector<Click> clicks{
        {4, {ProcessSortKey::memory, false}}, // inactive RAM: its first order, descending
        {4, {ProcessSortKey::memory, true}},  // again: reversed
        {4, {ProcessSortKey::memory, false}}, // and back
        {1, {ProcessSortKey::name, true}},    // another column: its own first order, not the opposite
        {2, {ProcessSortKey::running, false}},
        {5, {ProcessSortKey::port, true}},
        {0, {ProcessSortKey::port, true}}, // the icon spacer sorts nothing
    };
    for (const Click& click : clicks) {
        table.clickHeader(click.column);
        // A click replaces the whole order with one comparator and does not add to the earlier
        // ones.
        ASSERT_EQ(live.state().sortOrder.size(), 1u);
        EXPECT_EQ(live.state().sortOrder.front(), click.expected) << click.column;
    }

    ProcessTableModel ports(live, LivePage::ports);
    EXPECT_EQ(ports.columns(), (std::vector<Column>{Column::leadingPorts, Column::icon, Column::process,
                                                    Column::memory, Column::stop}));
    // The last effective click above left the order on ports, and on this page ports are the
    // leading column, 0.
    EXPECT_EQ(ports.activeColumn(), 0);
    ProcessTableModel agents(live, LivePage::agents);
    EXPECT_EQ(agents.columns(), (std::vector<Column>{Column::icon, Column::process, Column::cpu, Column::memory,
                                                     Column::ports, Column::stop}));
    // An order the table has no header for leaves every header inactive; a click applies the first order.
    live.setSortOrder({});
    EXPECT_FALSE(agents.activeColumn());
    // Column 2 on the agents page is the CPU, not the running time as on the workloads page.
    agents.clickHeader(2);
    EXPECT_EQ(live.state().sortOrder.front(), (ProcessSortComparator{ProcessSortKey::cpu, false}));
}

// Over this machine: on the Processes page, passes carry the socket scan, so a listening child's row shows
// its port, and the sockets tile and the footer both speak of that scan.
TEST_F(ProcessTable, OnTheProcessesPageTheRowsShowThePortsTheScanFound) {
    // A real child process with an open socket. It is held to the end of the test, so it is still
    // listening when the pass scans.
    test::TestChild listener = test::TestChild::listening();
    ASSERT_GT(listener.port(), 0);
    auto services = scripted.services();
    // Takes real readings with a real clock in place of the scripted ones, for a model of its own;
    // the fixture's live model is not used in this test.
    services.sampler = std::make_shared<WorkloadLiveSampler>();
    services.clock = Clock::system();
    test::TestLiveModel model(services);
    // Switched on before the refresh, so that this very pass carries the socket scan. The value
    // comes from the page, as it would for a page that shows ports.
    model.setInspectPorts(ProcessTableModel::showsPorts(LivePage::workloads));
    const QFuture<void> pass = model.refresh(false);
    // The loop below keeps handling events while it waits, so work the pass hands to this thread
    // can run. After 60 seconds it gives up, and the checks that follow decide.
    QElapsedTimer timer;
    timer.start();
    while (!pass.isFinished() && !timer.hasExpired(60000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more turn for events that were queued just as the pass finished.
    QCoreApplication::processEvents();
    ASSERT_TRUE(model.state().snapshot);
    const LiveSnapshot& snapshot = *model.state().snapshot;

    const auto& processes = snapshot.processes();
    const auto child = std::find_if(processes.begin(), processes.end(),
                                    [&](const LiveProcess& p) { return p.id().pid == listener.pid(); });
    // Must hold before the iterator is used below.
    ASSERT_NE(child, processes.end());
    ProcessTableModel table(model, LivePage::workloads);
    const auto columns = ProcessTableModel::columnsFor(LivePage::workloads);
    // The position is looked up by column kind, so the test still finds the ports if the columns
    // are rearranged.
    const int portsColumn = static_cast<int>(std::find(columns.begin(), columns.end(), Column::ports) - columns.begin());
    const QString shown = table.indexOf(child->id(), portsColumn).data(Qt::DisplayRole).toString();
    EXPECT_TRUE(shown.contains(QString::number(listener.port()))) << shown.toStdString();

    EXPECT_NE(snapshot.portsDate(), LiveSnapshot::distantPast);
    const auto tiles = MetricTiles::tiles(model.state().snapshot, 1);
    // The title confirms that tile 3 is the sockets tile, so the value checked next belongs to it.
    EXPECT_EQ(tiles[3].title, MetricTiles::socketsTitle);
    EXPECT_NE(tiles[3].value, std::string(unavailableFigure));
    const FooterStatus footer = FooterStatus::of(model.state(), 0, "");
    // The footer's socket text is optional, so its presence is asserted before it is read.
    ASSERT_TRUE(footer.sockets);
    EXPECT_NE(*footer.sockets, FooterStatus::socketsAwaiting);
}

} // namespace
} // namespace pv
