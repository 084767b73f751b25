// The live model's row memo: which writes drop it, and which do not.

#include "live/model/live_view_model.hpp"

#include "agent_signal_fixture.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"

#include <QSignalSpy>

namespace pv {
namespace {

using test::Proc;

// Fills the model's row memo by reading pages, performs a write and then asks which pages the memo
// still holds. The fixture publishes one snapshot with a plain shell, a process with a listening
// port and an agent in a terminal, so that the pages have different content to show. Each check
// needs a filled memo first, because a page that was never read would look the same as one that
// was dropped. The last test reads the texts and counts the model derives from that same snapshot.
class LiveModelRows : public test::OffscreenApplicationTest {
protected:
    LiveModelRows() {
        scripted.now = Date::fromUnix(1'800'000'000);
        model = std::make_unique<test::TestLiveModel>(scripted.services());
        model->publishSnapshot(test::snapshotAt(scripted.now, {
                                                                  {.pid = 10, .name = "bash", .cpu = 2},
                                                                  {.pid = 11, .name = "nginx", .cpu = 1, .ports = {test::tcp(8080)}},
                                                                  {.pid = 12, .name = "claude", .executable = "/usr/local/bin/claude", .terminal = true},
                                                              }));
    }
    // Fills every page's memo.
    void readAll() {
        // Asking for a page's rows is what stores them, so the result can be ignored here.
        for (const LivePage page : {LivePage::workloads, LivePage::ports, LivePage::agents, LivePage::memory})
            model->rows(page);
    }
    // Looks into the memo without calling rows(), which would fill the very entry being asked
    // about.
    bool holds(LivePage page) { return model->state().rowMemo.holds(page); }
    bool holdsAny() {
        return holds(LivePage::workloads) || holds(LivePage::ports) || holds(LivePage::agents) || holds(LivePage::memory);
    }

    // Must stay declared before the model: the model's clock is built on the address of
    // scripted.now, and members are destroyed in reverse order, so the model goes first.
    test::ScriptedServices scripted;
    std::unique_ptr<test::TestLiveModel> model;
};

TEST_F(LiveModelRows, WritesThatDropEveryPage) {
    // The writes run in this order on one model. The second search sets the value already in
    // place, and the memo is still expected to go.
    const std::vector<std::pair<const char*, std::function<void()>>> writes{
        {"search", [&] { model->setSearch("nginx"); }},
        {"same search again", [&] { model->setSearch("nginx"); }},
        {"owner filter", [&] { model->setIncludeSystem(true); }},
        {"sort order", [&] { model->setSortOrder({{ProcessSortKey::name, true}}); }},
        {"surfaces or page", [&] { model->dropRowCache(); }},
        {"new snapshot", [&] { model->publishSnapshot(*model->state().snapshot); }},
    };
    for (const auto& [what, write] : writes) {
        // Refilled before each write; otherwise every entry after the first would pass on a memo
        // that was already empty.
        readAll();
        write();
        EXPECT_FALSE(holdsAny()) << what;
    }
    model->setSearch("nginx");
    EXPECT_EQ(model->rows(LivePage::workloads).size(), 1u);
}

TEST_F(LiveModelRows, GroupingAndAgentEventsKeepWhatTheyDoNotChange) {
    readAll();
    // Keeps the address, not a copy, so the later comparison can tell the stored rows from an
    // equal list built again.
    const auto* rows = &model->rows(LivePage::workloads);
    QSignalSpy grouping(model.get(), &LiveViewModel::groupingChanged);
    model->setGrouping(ProcessGrouping::kind);
    EXPECT_EQ(grouping.count(), 1);
    EXPECT_EQ(&model->rows(LivePage::workloads), rows); // grouping works on the memoised rows
    const auto groups = model->groupedRows(LivePage::workloads);
    // The three processes fall into two kinds, with the agent's group placed first.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, "Agents");

    // An agent event drops only the agents page.
    QSignalSpy stored(model.get(), &LiveViewModel::agentSignalsChanged);
    model->recordAgentSignal(test::SignalSpec{.process = {12, 1'700'000'000'000'000}, .observedAt = scripted.now}.build());
    EXPECT_EQ(stored.count(), 1);
    EXPECT_FALSE(holds(LivePage::agents));
    EXPECT_TRUE(holds(LivePage::workloads) && holds(LivePage::ports) && holds(LivePage::memory));

    // The agents page was dropped just above, so the memo is filled again to make the next drop
    // visible.
    readAll();
    // With the set already empty, the retention pass has no absent agent to take out. That
    // separates its two effects: the page is dropped, yet the change signal stays at 0.
    model->editableState().agents.absentAgentProcesses.clear();
    QSignalSpy absent(model.get(), &LiveViewModel::absentAgentProcessesChanged);
    model->retainAgentState(); // a pass's retention always rebuilds the agents page
    EXPECT_FALSE(holds(LivePage::agents));
    EXPECT_TRUE(holds(LivePage::workloads));
    EXPECT_EQ(absent.count(), 0);
}

TEST_F(LiveModelRows, TextsReadTheCurrentSnapshot) {
    EXPECT_EQ(model->observerSummary(), "Monitor measuring"); // the scripted own pid is not sampled
    EXPECT_EQ(model->processSubtitle(*model->state().index.byPID(10)), "PID 10");
    EXPECT_EQ(model->processContext(*model->state().index.byPID(12)), "Claude coding agent");
    // Only nginx has a socket, so one contributor comes back although up to 8 were asked for.
    EXPECT_EQ(model->topContributors(ToolbarMetric::sockets, 8).size(), 1u);
    EXPECT_EQ(model->agentCount(), 1);
    const auto tiles = model->agentWallTiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(QString::fromStdString(tiles[0].evidenceSummary()), "No hook from this session since app opened");
}

} // namespace
} // namespace pv
