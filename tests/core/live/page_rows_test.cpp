// What each live page lists, in which order, and when its memo is rebuilt.

#include "agent_signal_fixture.hpp"
#include "live/page_rows.hpp"
#include "live/process_grouping.hpp"
#include "live/process_search.hpp"
#include "live/process_sort.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pv {
namespace {

using test::Proc;

const Date t0 = Date::fromUnix(1'800'000'000);

// Eleven processes shared by the tests below. Pids 1 and 400 belong to another user and stay
// hidden unless includeSystem is set, which leaves nine. An entry without .cpu has no CPU reading,
// which is not the same as a reading of 0. Pids 101 and 102 form one agent session, and 201 is a
// child of the app 200. Many expected pid lists depend on these numbers, so a change here means
// working them out again.
std::vector<Proc> machine() {
    const std::uint32_t root = test::someoneElse();
    return {
        {.pid = 1, .parent = 0, .uid = root, .name = "systemd", .executable = "/usr/lib/systemd/systemd"},
        {.pid = 400, .uid = root, .name = "postgres", .executable = "/usr/lib/postgresql/bin/postgres",
         .ports = {test::tcp(5432)}},
        {.pid = 100, .name = "bash", .executable = "/bin/bash", .directory = "/home/me/projects/pulse",
         .cpu = 0.5, .terminal = true},
        {.pid = 101, .parent = 100, .name = "claude", .executable = "/usr/local/bin/claude", .cpu = 12.5,
         .memory = 700, .terminal = true, .ports = {test::tcp(9000)}},
        {.pid = 102, .parent = 101, .name = "node", .executable = "/usr/bin/node", .memory = 300,
         .terminal = true, .ports = {test::tcp(10000), test::tcp(9000)}, .portsIncomplete = true},
        {.pid = 200, .name = "Terminal", .executable = "/Applications/Terminal.app/Contents/MacOS/Terminal",
         .cpu = 3},
        {.pid = 201, .parent = 200, .name = "helper", .executable = "/opt/helper/bin/helper", .cpu = 3},
        {.pid = 300, .name = "café", .executable = "/usr/local/bin/cafe-tool"},
        {.pid = 301, .name = "nginx", .executable = "/usr/local/bin/nginx", .cpu = 1,
         .ports = {test::tcp(8080)}},
        {.pid = 302, .name = "Zed", .executable = "/usr/bin/zed"},
        {.pid = 303, .name = "alpha", .executable = "/usr/bin/alpha"},
    };
}

// Stands in for the owner of the memo: it holds the inputs of a page and has to drop the memo
// itself when one of them changes. The index is built from the snapshot's processes, so snapshot
// must stay declared before it, and a test that replaces the snapshot has to rebuild the index as
// well.
struct Model {
    LiveSnapshot snapshot = test::snapshotAt(t0, machine());
    WorkloadIndex index{snapshot.processes()};
    std::string search;
    ProcessSortOrder sortOrder = ProcessSortKeys::defaultOrder();
    bool includeSystem = false;
    AgentSessionState agents;
    PageRowMemo memo;
    bool hasSnapshot = true;

    PageRowContext context() const {
        // A null snapshot pointer is how the context says that nothing has been sampled yet.
        return PageRowContext{hasSnapshot ? &snapshot : nullptr, index, search, sortOrder, includeSystem, agents,
                              t0};
    }
    // Reads through the memo, so a changed search, sort order or includeSystem shows up only after
    // the page has been dropped.
    std::vector<std::int32_t> pids(LivePage page) {
        std::vector<std::int32_t> out;
        for (const LiveProcess& p : memo.rows(page, context()))
            out.push_back(p.id().pid);
        return out;
    }
};

using Pids = std::vector<std::int32_t>;

TEST(PageRows, PagesOwnerFilterAndDefaultSort) {
    Model m;
    // Busiest first; no reading sorts last, then by pid.
    EXPECT_EQ(m.pids(LivePage::workloads), (Pids{101, 200, 201, 301, 100, 102, 300, 302, 303}));
    EXPECT_EQ(m.pids(LivePage::memory), m.pids(LivePage::workloads));
    // Sorted by CPU, not by port: 12.5, then 1, then pid 102, which has no reading.
    EXPECT_EQ(m.pids(LivePage::ports), (Pids{101, 301, 102}));
    // Pid 102 has no row of its own here because it is folded into the session of its parent 101.
    EXPECT_EQ(m.pids(LivePage::agents), (Pids{101}));

    m.includeSystem = true;
    // The ports and workloads pages were already built without the system processes, so without
    // this drop they would come back unchanged.
    m.memo.dropAll();
    EXPECT_EQ(m.pids(LivePage::ports), (Pids{101, 301, 102, 400}));
    // The nine processes of the current user plus pids 1 and 400.
    EXPECT_EQ(m.pids(LivePage::workloads).size(), 11u);

    Model empty;
    empty.hasSnapshot = false;
    empty.snapshot = test::snapshotAt(t0, {});
    empty.index = WorkloadIndex{};
    for (const LivePage page : {LivePage::workloads, LivePage::ports, LivePage::agents, LivePage::memory}) {
        EXPECT_TRUE(empty.pids(page).empty());
        EXPECT_TRUE(empty.memo.holds(page)); // the empty result is memoised too
    }
}

TEST(PageRows, Search) {
    struct Case {
        std::string search;
        bool includeSystem;
        Pids found;
    };
    // A plain e followed by the UTF-8 bytes of the combining acute accent U+0301, which shows as
    // the same letter as the composed é but differs from it byte by byte.
    const std::string nfdCafe = "cafe\xCC\x81";
    // The searches run over the workloads page, so the owner filter applies before a match counts:
    // postgres is found only with includeSystem. The last row shows that a single space narrows
    // nothing and keeps the default order.
    for (const Case& c : {
             Case{"CLAUDE", false, {101}},
             Case{"cafe", false, {}},                     // accents stay distinct
             Case{"CAFÉ", false, {300}},                  // case does not
             Case{nfdCafe, false, {300}},                 // a decomposed accent finds the composed one
             Case{"8080", false, {301}},                  // through the endpoint text
             Case{"127.0.0.1:10000", false, {102}},
             Case{"/Applications/Terminal.app", false, {200, 201}}, // the helper through its ancestor
             Case{"/opt/helper/bin", false, {}},          // the executable path is not searched
             Case{"projects/pulse", false, {100}},        // the working folder is
             Case{"postgres", false, {}},                 // another user's process, even when named
             Case{"postgres", true, {400}},
             Case{"102", false, {102}},
             Case{" ", false, {101, 200, 201, 301, 100, 102, 300, 302, 303}},
         }) {
        // A new Model for each case, so no rows memoised for the previous search can answer this
        // one.
        Model m;
        m.search = c.search;
        m.includeSystem = c.includeSystem;
        EXPECT_EQ(m.pids(LivePage::workloads), c.found) << c.search;
    }
    // The full case folding: a sharp s matches "ss".
    EXPECT_TRUE(ProcessSearch("STRAßE").matches(Proc{.name = "strasse"}.build(), WorkloadIndex{}));
}

// The parts are joined by single spaces and an empty part keeps its separators, so runs of spaces
// show which parts are missing. For node, six spaces after the pid mean parts four to eight are
// empty and the endpoints are the ninth. For helper, three spaces put the app path sixth, and the
// three at the end stand for three more empty parts.
TEST(PageRows, SearchedTextHasItsNineParts) {
    Model m;
    const LiveProcess& node = *m.index.byPID(102);
    EXPECT_EQ(ProcessSearch::searchedText(node, m.index),
              "node node 102" + std::string(6, ' ') + "127.0.0.1:10000 127.0.0.1:9000");
    const LiveProcess& helper = *m.index.byPID(201);
    EXPECT_EQ(ProcessSearch::searchedText(helper, m.index), "helper helper 201   /Applications/Terminal.app   ");
}

TEST(PageRows, SortOrdersWithPidTieBreak) {
    struct Case {
        ProcessSortOrder order;
        Pids expected;
    };
    // The pid tie-break is ascending even under a descending key: by memory, 101 (700) and 102
    // (300) are followed by the rest from pid 100 upwards. By port, 102 counts with its lowest
    // port 9000, ties with 101 and comes after it. In the last case CPU leaves 102 tied with the
    // others that have no reading, and the ascending memory key puts its 300 last.
    for (const Case& c : {
             // Capitals before lower case, by code point.
             Case{{{ProcessSortKey::name, true}}, {101, 200, 302, 303, 100, 300, 201, 301, 102}},
             Case{{{ProcessSortKey::memory, false}}, {101, 102, 100, 200, 201, 300, 301, 302, 303}},
             Case{{{ProcessSortKey::port, true}}, {301, 101, 102, 100, 200, 201, 300, 302, 303}},
             Case{{{ProcessSortKey::cpu, false}, {ProcessSortKey::memory, true}},
                  {101, 200, 201, 301, 100, 300, 302, 303, 102}},
         }) {
        Model m;
        m.sortOrder = c.order;
        EXPECT_EQ(m.pids(LivePage::workloads), c.expected);
    }
}

TEST(PageRows, SortKeys) {
    const LiveProcess web =
        Proc{.ports = {test::tcp(443), test::tcp(80), test::tcp(80, "::")}}.build();
    // Port 80 is bound on two addresses but named once, and the label is in ascending order
    // whatever the order of the bindings.
    EXPECT_EQ(ProcessSortKeys::portLabel(web), "80, 443");
    EXPECT_EQ(ProcessSortKeys::sortPort(web), 80);
    EXPECT_EQ(ProcessSortKeys::portLabel(Proc{}.build()), "");
    // One above the highest valid port, 65535, so a process without ports sorts after those with
    // ports in ascending order.
    EXPECT_EQ(ProcessSortKeys::sortPort(Proc{}.build()), 65536);
        // The key is the agent label rather than the process name, which is why pid 101 sorts
        // among the capitals in the test above.
        EXPECT_EQ(ProcessSortKeys::sortName(Proc{.name = "claude"}.build()), "Claude");

    const LiveProcess old = Proc{.started = 1'000'000}.build();
    // The key is the negated start time, not the elapsed time, so the earliest start has the
    // largest key.
    EXPECT_EQ(ProcessSortKeys::sortRunning(old, t0), -1e6);
    const LiveProcess unknown = Proc{.started = 0}.build();
    // lowest() is the most negative double, where min() would be the smallest positive one. No
    // known start time can sort below it.
    EXPECT_EQ(ProcessSortKeys::sortRunning(unknown, t0), std::numeric_limits<double>::lowest());
    EXPECT_EQ(ProcessSortKeys::sortRunning(unknown, t0), -1.7976931348623157e308);

    // Longest running first in a descending sort; no running time last.
    std::vector<LiveProcess> rows = test::build({{.pid = 3, .started = 0}, {.pid = 2, .started = 5'000'000},
                                                 {.pid = 1, .started = 1'000'000}});
    // The keys are -1e6 for pid 1, -5e6 for pid 2 and the lowest double for pid 3, so descending
    // order gives 1, 2, 3.
    ProcessSortKeys::sort(rows, {{ProcessSortKey::running, false}}, t0);
    EXPECT_EQ(rows[0].id().pid, 1);
    EXPECT_EQ(rows[2].id().pid, 3);

    // "Oldest first": the raw start time ascending, whatever the clock says.
    ProcessSortKeys::sort(rows, {{ProcessSortKey::started, true}}, t0);
    // Here the unknown start counts as its raw 0 and comes first, where the running key placed it
    // last.
    EXPECT_EQ((std::vector<int>{rows[0].id().pid, rows[1].id().pid, rows[2].id().pid}), (std::vector<int>{3, 1, 2}));
}

// Pid 101 is the root and 102 its only other member. The row keeps the root's identity and label,
// while memory is the sum, 700 + 300 = 1000, and the incomplete-ports flag is set although only
// 102 carries it.
TEST(PageRows, AgentSessionFolding) {
    Model m;
    const auto& rows = m.memo.agentRows(m.context());
    // An ASSERT, because rows[0] is read next and would be out of range on an empty result.
    ASSERT_EQ(rows.size(), 1u);
    const LiveProcess& row = rows[0];
    EXPECT_EQ(row.id().pid, 101);
    EXPECT_EQ(row.agent(), "Claude");
    EXPECT_EQ(row.cpu(), 12.5); // 12.5 and a member without a reading
    EXPECT_EQ(row.memory(), 1000u);
    ASSERT_EQ(row.ports().size(), 2u); // 9000 once, though two members listen on it
    EXPECT_EQ(row.ports()[0].port, 10000);
    EXPECT_EQ(row.ports()[1].port, 9000);
    EXPECT_TRUE(row.portsIncomplete());
    EXPECT_EQ(row.footprint(), std::nullopt);

    const LiveProcess root = Proc{.pid = 5, .name = "aider", .executable = "/usr/bin/aider"}.build();
    const LiveProcess big = Proc{.pid = 6, .memory = std::numeric_limits<std::uint64_t>::max() - 1}.build();
    // The big process is passed twice so that the sum passes the 64-bit range; the total stays at
    // the maximum instead of wrapping round. CPU stays empty when no member has a reading, rather
    // than becoming 0.
    const LiveProcess folded = PageRows::foldAgentSession(root, {&root, &big, &big});
    EXPECT_EQ(folded.cpu(), std::nullopt);
    EXPECT_EQ(folded.memory(), std::numeric_limits<std::uint64_t>::max());

    // An interpreter labelled by the script it runs keeps its label in its row: the row has no argument list.
    const Proc node{.pid = 7, .name = "node", .executable = "/usr/bin/node"};
    // Built through the constructor so that the labels can come from an argument list supplied by
    // the lambda. The executable is node, so the agent label has to come from the script path in
    // the second argument.
    const LiveProcess gemini(node.id(), 1, node.uid, node.name, node.executable, "", std::nullopt, 0, false, false, {},
                             false, std::nullopt, std::nullopt, std::nullopt,
                             LiveProcess::Labels::of(node.executable, node.name, [] {
                                 return std::vector<std::string>{"node", "/opt/gemini/bin/gemini"};
                             }));
    ASSERT_EQ(gemini.agent(), "Gemini CLI");
    EXPECT_EQ(PageRows::foldAgentSession(gemini, {&gemini}).agent(), "Gemini CLI");
}

TEST(PageRows, AgentsPageFollowsTheSessionTest) {
    Model m;
    // The same agent as in machine() but without .terminal, so nothing yet marks it as a session
    // to list.
    m.snapshot = test::snapshotAt(t0, {{.pid = 101, .name = "claude", .executable = "/usr/local/bin/claude"}});
    m.index = WorkloadIndex(m.snapshot.processes());
    EXPECT_TRUE(m.pids(LivePage::agents).empty()); // a background agent before its first hook

    const auto change = m.agents.record(
        test::SignalSpec{.process = m.snapshot.processes()[0].id(), .observedAt = t0}.build(), &m.snapshot);
    // Recording the signal does not touch the memo. It only reports that the agent rows are out of
    // date, and the owner has to drop that page before the session appears.
    ASSERT_TRUE(change.dropAgentRows);
    EXPECT_TRUE(m.pids(LivePage::agents).empty()); // still memoised
    m.memo.drop(LivePage::agents);
    EXPECT_EQ(m.pids(LivePage::agents), (Pids{101}));
}

TEST(PageRowMemo, DroppedOnlyByWhatCanChangeTheRows) {
    Model m;
    const auto* first = &m.memo.rows(LivePage::workloads, m.context());
    m.memo.rows(LivePage::agents, m.context());
    m.search = "nginx"; // the owner drops the memo on every search write; until then the rows stand
    EXPECT_EQ(&m.memo.rows(LivePage::workloads, m.context()), first);
    // Still the nine rows from before the search was set; once the memo is dropped, the same
    // search leaves one.
    EXPECT_EQ(m.pids(LivePage::workloads).size(), 9u);

    m.memo.drop(LivePage::agents); // an agent event leaves the other pages alone
    EXPECT_TRUE(m.memo.holds(LivePage::workloads));
    EXPECT_FALSE(m.memo.holds(LivePage::agents));

    m.memo.dropAll();
    EXPECT_EQ(m.pids(LivePage::workloads), (Pids{301}));

    // The folded agent rows live for one snapshot; a search does not fold them again.
    const auto* folded = &*m.memo.builtAgentRows();
    m.memo.dropAll();
    m.memo.rows(LivePage::agents, m.context());
    EXPECT_EQ(&*m.memo.builtAgentRows(), folded);
    // A new snapshot clears both levels, the folded agent rows and the rows of the pages. A search
    // change needs only dropAll.
    m.memo.resetForSnapshot();
    EXPECT_FALSE(m.memo.builtAgentRows().has_value());
    EXPECT_FALSE(m.memo.holds(LivePage::workloads));
}

TEST(PageRowMemo, SearchedTextsAreTheCurrentSnapshots) {
    Model m;
    m.search = "nginx";
    EXPECT_EQ(m.pids(LivePage::workloads), (Pids{301}));
    m.search = "claude"; // another search over the same processes
    m.memo.dropAll();
    EXPECT_EQ(m.pids(LivePage::workloads), (Pids{101}));

    // A new snapshot of as many processes, one of them renamed: its texts are searched, not the last ones.
    std::vector<Proc> renamed = machine();
    // The last entry is pid 303, called alpha until now. The number of processes stays at eleven,
    // so a check on the count alone would not notice that the searched texts are stale.
    renamed.back().name = "claude-alpha";
    m.snapshot = test::snapshotAt(t0, renamed);
    m.index = WorkloadIndex{m.snapshot.processes()};
    // The new snapshot and index have to be in place before the reset, and the reset before the
    // next read.
    m.memo.resetForSnapshot();
    // Pid 101 leads with its CPU reading of 12.5; the renamed 303 has none.
    EXPECT_EQ(m.pids(LivePage::workloads), (Pids{101, 303}));
}

TEST(PageRowMemo, GroupsFollowTheGroupingAndGoWithTheRows) {
    Model m;
    // Groups the page's current rows from scratch, as the yardstick for what the memo returns.
    const auto grouped = [&](LivePage page, ProcessGrouping grouping) {
        return ProcessGroups::group(m.memo.rows(page, m.context()), grouping, m.index);
    };
    // Kind is asked for twice with category in between, so groups kept for one choice must not be
    // returned for another.
    for (const ProcessGrouping grouping :
         {ProcessGrouping::kind, ProcessGrouping::category, ProcessGrouping::kind, ProcessGrouping::none})
        EXPECT_EQ(m.memo.groups(LivePage::workloads, grouping, m.context()),
                  grouped(LivePage::workloads, grouping));
    EXPECT_EQ(m.memo.groups(LivePage::ports, ProcessGrouping::kind, m.context()),
              grouped(LivePage::ports, ProcessGrouping::kind));

    // Fills the memo with the groups of all nine rows first, so that the checks after the drop
    // would show them if they were kept.
    m.memo.groups(LivePage::workloads, ProcessGrouping::kind, m.context());
    m.search = "nginx";
    m.memo.dropAll();
    // The memory page lists the same rows as workloads, so its groups are compared with those of
    // the workloads page. Only nginx matches, hence one group with one row.
    const auto& found = m.memo.groups(LivePage::memory, ProcessGrouping::kind, m.context());
    EXPECT_EQ(found, grouped(LivePage::workloads, ProcessGrouping::kind));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().rows.size(), 1u);
}

} // namespace
} // namespace pv
