// What the tray's status panel shows, without a display: the header's plural, the bar's segments, the
// sections in order with their tiles, the rows' texts and spoken labels, and the footer's lines.

#include "agents/agent_status_panel.hpp"
#include "sampling/live_snapshot.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using Segment = AgentStatusPanel::BarSegment;

// Builds a tile straight from an activity, so these tests reach the panel's texts and grouping
// without decoding a signal. All tiles share the start value 1000, which leaves the pid as the
// part of the identity that tells them apart.
AgentWallTile tile(std::int32_t pid, const char* executable, AgentWallActivity activity,
                   std::optional<std::string> workspace = std::nullopt, std::optional<std::string> task = std::nullopt) {
    const std::string exe = executable;
    // The process name is the text after the last slash: "/usr/bin/node" gives "node". For a path
    // without a slash, rfind returns npos, and npos + 1 wraps to 0, so the whole string becomes
    // the name.
    AgentWallTile t(LiveProcess(ProcessIdentity{pid, 1000}, 1, 1000, exe.substr(exe.rfind('/') + 1), exe, "/", 1.0,
                                100, true, false, {}, false, std::nullopt, std::nullopt, std::nullopt));
    t.activity = activity;
    t.workspace = std::move(workspace);
    t.taskLabel = std::move(task);
    return t;
}

// Only the second line has a plural to choose, and zero takes the plural form like every count but
// one. The row with 2 working of 3 in total shows that the two lines read different numbers of the
// summary.
TEST(AgentStatusPanel, HeaderTakesTheSingularOnlyForOne) {
    const struct {
        AgentMenuSummary summary;
        const char* working;
        const char* total;
    } cases[] = {
        {{0, 0, 0, 0}, "0 RECENTLY WORKING", "0 agent sessions"},
        {{1, 0, 0, 1}, "1 RECENTLY WORKING", "1 agent session"},
        {{2, 1, 0, 3}, "2 RECENTLY WORKING", "3 agent sessions"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentStatusPanel::workingLine(c.summary), c.working);
        EXPECT_EQ(AgentStatusPanel::totalLine(c.summary), c.total);
    }
}

TEST(AgentStatusPanel, TheBarSplitsItsWidthBetweenTheGroupsPresent) {
    // The gaps come off the width first, then the groups share the rest by their counts. For 3
    // working and 1 failed: 348 - 4 = 344, of which 3/4 is 258 and 1/4 is 86, and the second
    // segment starts at 258 + 4 = 262. Three equal groups share 348 - 8 = 340. A group with a
    // count of zero gets neither a segment nor a gap.
    const struct {
        AgentMenuSummary summary;
        std::vector<Segment> segments;
    } cases[] = {
        // No session: one placeholder across the bar.
        {{0, 0, 0, 0}, {{std::nullopt, 0, 348}}},
        // Two groups: one gap of 4, the rest split 3 : 1.
        {{3, 0, 1, 4}, {{AgentStatusGroup::working, 0, 258}, {AgentStatusGroup::failed, 262, 86}}},
        // All failed: one capsule as wide as the bar.
        {{0, 0, 5, 5}, {{AgentStatusGroup::failed, 0, 348}}},
        // Three groups: two gaps.
        {{1, 1, 1, 3},
         {{AgentStatusGroup::working, 0, 340.0 / 3},
          {AgentStatusGroup::attention, 340.0 / 3 + 4, 340.0 / 3},
          {AgentStatusGroup::failed, 680.0 / 3 + 8, 340.0 / 3}}},
    };
    for (const auto& c : cases) {
        const auto segments = AgentStatusPanel::distribution(c.summary, 348);
        // Must stop the test on a mismatch: the loop below indexes both lists by the same i, and
        // back() on an empty list is undefined.
        ASSERT_EQ(segments.size(), c.segments.size()) << c.summary.total;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].group, c.segments[i].group) << i;
            // Thirds of 340 have no exact binary form, so positions and widths are compared with
            // gtest's tolerance of a few units in the last place.
            EXPECT_DOUBLE_EQ(segments[i].x, c.segments[i].x) << i;
            EXPECT_DOUBLE_EQ(segments[i].width, c.segments[i].width) << i;
        }
        // The last segment has to end at the bar's right edge, which catches a gap counted once
        // too often or too seldom even if the single numbers look plausible.
        EXPECT_DOUBLE_EQ(segments.back().x + segments.back().width, 348);
    }
    // Gaps wider than the bar leave segments of no width, never negative.
    for (const Segment& s : AgentStatusPanel::distribution({1, 1, 1, 3}, 6)) EXPECT_GE(s.width, 0);
}

TEST(AgentStatusPanel, SectionsKeepTheModelsOrderWithinEachGroup) {
    using A = AgentWallActivity;
    // The groups are interleaved on purpose. If sections sorted by activity or by name instead of
    // keeping the input order, the pid lists below would differ.
    const std::vector<AgentWallTile> tiles{
        tile(1, "/usr/bin/claude", A::rateLimited), tile(2, "/usr/bin/codex", A::working),
        tile(3, "/usr/bin/devin", A::failed),       tile(4, "/usr/bin/aider", A::unavailable),
        tile(5, "/usr/bin/gemini", A::working),     tile(6, "/usr/bin/hermes", A::stopped),
        tile(7, "/usr/bin/opencode", A::waiting),
    };
    const auto sections = AgentStatusPanel::sections(tiles);
    // Rate limited, unavailable, stopped and waiting all land in the second section, so pids 1, 4,
    // 6 and 7 stay together in input order. Working and failed each have a section of their own.
    const std::vector<std::int32_t> expected[] = {{2, 5}, {1, 4, 6, 7}, {3}};
    const char* titles[] = {"Working", "Waiting, idle or unverified", "Failed"};
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(sections[s].group, AgentStatusPanel::groups[s]);
        EXPECT_EQ(sections[s].title, titles[s]);
        std::vector<std::int32_t> pids;
        // Sections hold pointers to tiles, not tiles, so the vector they were built from is kept
        // in a named variable that outlives this loop.
        for (const AgentWallTile* t : sections[s].tiles) pids.push_back(t->id().pid);
        EXPECT_EQ(pids, expected[s]) << titles[s];
    }
    // With no tiles the first section can still be indexed; it is merely empty.
    EXPECT_TRUE(AgentStatusPanel::sections({})[0].tiles.empty());
}

TEST(AgentStatusPanel, RowsSayWhatTheTileHoldsAndWhatIsUnavailable) {
    // This tile has a workspace but no task label, so the detail row falls back to the evidence
    // summary and is dimmed. The second tile below is the reverse case.
    AgentWallTile codex = tile(10, "/usr/local/bin/codex", AgentWallActivity::working, "api");
    EXPECT_EQ(AgentStatusPanel::rowName(codex), "Codex");
    EXPECT_EQ(AgentStatusPanel::rowWorkspace(codex), "api");
    // Compared with the tile's own method, not with a literal, so a change in the evidence wording
    // does not break this test.
    EXPECT_EQ(AgentStatusPanel::rowDetail(codex), codex.evidenceSummary());
    EXPECT_TRUE(AgentStatusPanel::rowDetailDimmed(codex));
    // The spoken label names the missing request aloud, whereas the visible row only dims its
    // substitute text.
    EXPECT_EQ(AgentStatusPanel::rowAccessibilityLabel(codex),
              "Codex, Working, " + codex.evidenceSummary() + ", workspace api, latest request unavailable");

    // "node" maps to no agent name, so the row shows the process name as it is, in lower case.
    AgentWallTile plain = tile(11, "/usr/bin/node", AgentWallActivity::rateLimited, std::nullopt, "Ship the fix");
    EXPECT_EQ(AgentStatusPanel::rowName(plain), "node");
    EXPECT_EQ(AgentStatusPanel::rowWorkspace(plain), "Workspace unavailable");
    EXPECT_EQ(AgentStatusPanel::rowDetail(plain), "Ship the fix");
    EXPECT_FALSE(AgentStatusPanel::rowDetailDimmed(plain));
    // The evidence is spoken even though the visible detail shows the task label in its place. The
    // missing workspace reads in lower case here because it stands inside a sentence.
    EXPECT_EQ(AgentStatusPanel::rowAccessibilityLabel(plain),
              "node, Rate limited, " + plain.evidenceSummary() + ", workspace unavailable, latest request Ship the fix");
}

TEST(AgentStatusPanel, FooterLinesForEachStateOfTheSnapshot) {
    EXPECT_EQ(AgentStatusPanel::diagnosisAccessibilityLabel("Recording diagnosis · 40%"),
              "Diagnosis status: Recording diagnosis · 40%");
    // A missing pressure reads "Measuring", while the RAM text is passed through as given,
    // including the dash.
    EXPECT_EQ(AgentStatusPanel::memoryLine("—", std::nullopt), "RAM estimate — · Pressure Measuring");
    EXPECT_EQ(AgentStatusPanel::memoryLine("9.1 GiB", "Warning"), "RAM estimate 9.1 GiB · Pressure Warning");

    // Only its being a real date matters here: neither missing nor the distantPast marker that the
    // last case uses.
    const Date scanned = Date::fromReference(800000000);
    // The date decides whether the socket count is shown. distantPast withholds it, so the 12 in
    // the last case must not appear, while a missing date still prints the count. Sockets and
    // sessions choose their plurals separately, as 12 with 1 and 1 with 2 show.
    const struct {
        std::optional<Date> portsDate;
        std::int64_t ports;
        int agents;
        const char* line;
    } cases[] = {
        {std::nullopt, 0, 0, "0 open sockets · 0 detected agent sessions"},
        {scanned, 12, 1, "12 open sockets · 1 detected agent session"},
        {scanned, 1, 2, "1 open socket · 2 detected agent sessions"},
        {LiveSnapshot::distantPast, 12, 3, "Sockets awaiting refresh · 3 detected agent sessions"},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentStatusPanel::socketsLine(c.portsDate, c.ports, c.agents), c.line);
}

} // namespace
} // namespace pv
