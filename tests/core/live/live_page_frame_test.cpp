// The live page frame's rules without a window: the table pane's minimum width, the inspected process and
// each page's own sort order.

#include "live/live_page_frame.hpp"

#include "live_fixtures.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(LivePageFrame, TablePaneMinimumWidth) {
    for (const auto& [page, minimum] : std::vector<std::pair<int, int>>{
             {0, 300}, {500, 300}, {620, 300}, {621, 301}, {700, 380}, {759, 439}, {760, 440}, {2400, 440}})
        EXPECT_EQ(LivePageFrame::tableMinimumWidth(page), minimum) << page;
}

TEST(LivePageFrame, InspectedProcessFollowsTheTableThenTheSnapshot) {
    const LiveSnapshot snapshot = test::snapshotAt(Date{8e8}, {{.pid = 10}, {.pid = 11}, {.pid = 12}});
    const auto id = [&](int pid) { return snapshot.processes()[static_cast<std::size_t>(pid - 10)].id(); };
    // The table shows 12, 11, 10 (a reversed sort).
    const std::vector<LiveProcess> table{snapshot.processes()[2], snapshot.processes()[1], snapshot.processes()[0]};

    const LiveProcess* both = LivePageFrame::inspectedProcess(table, {id(10), id(11)}, &snapshot);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->id().pid, 11); // first in the table's order, not the snapshot's

    // The search hides both: the first of the snapshot.
    const LiveProcess* hidden = LivePageFrame::inspectedProcess({table[0]}, {id(11), id(10)}, &snapshot);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->id().pid, 10);

    // Every selected process has exited, or nothing is selected: no inspector.
    EXPECT_EQ(LivePageFrame::inspectedProcess(table, {ProcessIdentity{99, 1}}, &snapshot), nullptr);
    EXPECT_EQ(LivePageFrame::inspectedProcess(table, {}, &snapshot), nullptr);
    EXPECT_EQ(LivePageFrame::inspectedProcess({}, {id(10)}, nullptr), nullptr);
}

TEST(LivePageFrame, EachPageSortsByItsOwnKey) {
    EXPECT_EQ(LivePageFrame::pageSortOrder(LivePage::ports), (ProcessSortOrder{{ProcessSortKey::port, true}}));
    EXPECT_EQ(LivePageFrame::pageSortOrder(LivePage::memory), (ProcessSortOrder{{ProcessSortKey::memory, false}}));
    EXPECT_EQ(LivePageFrame::pageSortOrder(LivePage::workloads), (ProcessSortOrder{{ProcessSortKey::cpu, false}}));
    EXPECT_EQ(LivePageFrame::pageSortOrder(LivePage::agents), (ProcessSortOrder{{ProcessSortKey::cpu, false}}));
}

} // namespace
} // namespace pv
