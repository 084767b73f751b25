// The tray's counts and glyph: every activity in exactly one group, the spoken sentence, and the marks the
// glyph draws for no session, one, a full row of cells and the bars beyond it.

#include "agents/agent_menu_summary.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pv {
namespace {

using Mark = AgentStatusMark::Mark;
using Rect = AgentStatusMark::Rect;
constexpr auto working = AgentStatusGroup::working;
constexpr auto attention = AgentStatusGroup::attention;
constexpr auto failed = AgentStatusGroup::failed;

TEST(AgentMenuSummary, CountsEveryActivityInOneGroup) {
    using A = AgentWallActivity;
    const struct {
        std::vector<A> activities;
        AgentMenuSummary summary;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{A::working}, {1, 0, 0, 1}},
        {{A::waiting}, {0, 1, 0, 1}},
        {{A::rateLimited}, {0, 1, 0, 1}},
        {{A::stopped}, {0, 1, 0, 1}},
        {{A::unavailable}, {0, 1, 0, 1}},
        {{A::failed}, {0, 0, 1, 1}},
        {{A::working, A::failed, A::unavailable, A::working, A::stopped}, {2, 2, 1, 5}},
    };
    for (const auto& c : cases) {
        const AgentMenuSummary summary = AgentMenuSummary::counting(c.activities);
        EXPECT_EQ(summary, c.summary) << c.activities.size();
        EXPECT_EQ(summary.working + summary.attention + summary.failed, summary.total);
    }
}

TEST(AgentMenuSummary, SaysItsCountsInOneSentence) {
    EXPECT_EQ((AgentMenuSummary{2, 2, 1, 5}).accessibilityLabel(),
              "Agent sessions: 2 recently working, 5 detected in total, 2 waiting, rate limited, stopped, or status "
              "unavailable, 1 failed");
    EXPECT_EQ(AgentMenuSummary{}.accessibilityLabel(),
              "Agent sessions: 0 recently working, 0 detected in total, 0 waiting, rate limited, stopped, or status "
              "unavailable, 0 failed");
}

TEST(AgentStatusMark, DrawsCellsUpToTwelveAndBarsBeyond) {
    // No session: only the outline and the terminal.
    EXPECT_TRUE(AgentStatusMark::marks({}).empty());

    // One working session: one cell across the whole area.
    EXPECT_EQ(AgentStatusMark::marks({1, 0, 0, 1}), (std::vector<Mark>{{{4, 4.5, 21, 9}, working}}));

    // Twelve: cells of 10/12, 1 apart, in group order, filling the 21-wide area exactly.
    const auto twelve = AgentStatusMark::marks({5, 4, 3, 12});
    ASSERT_EQ(twelve.size(), 12u);
    for (std::size_t i = 0; i < twelve.size(); ++i) {
        EXPECT_DOUBLE_EQ(twelve[i].rect.width, 10.0 / 12) << i;
        EXPECT_DOUBLE_EQ(twelve[i].rect.x, 4 + i * (10.0 / 12 + 1)) << i;
        EXPECT_EQ(twelve[i].group, i < 5 ? working : i < 9 ? attention : failed) << i;
    }
    EXPECT_DOUBLE_EQ(twelve.back().rect.x + twelve.back().rect.width, 25);

    // Thirteen: one bar per group, touching, proportional, together 21 wide.
    const auto thirteen = AgentStatusMark::marks({5, 7, 1, 13});
    ASSERT_EQ(thirteen.size(), 3u);
    const double widths[] = {105.0 / 13, 147.0 / 13, 21.0 / 13};
    double x = 4;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(thirteen[i].rect.x, x) << i;
        EXPECT_DOUBLE_EQ(thirteen[i].rect.width, widths[i]) << i;
        EXPECT_EQ(thirteen[i].rect.y, 4.5);
        EXPECT_EQ(thirteen[i].rect.height, 9);
        x += widths[i];
    }
    EXPECT_DOUBLE_EQ(x, 25);
    EXPECT_EQ(thirteen[0].group, working);
    EXPECT_EQ(thirteen[2].group, failed);

    // Thirteen with none working: the group is skipped, so the attention bar starts at 4.
    const auto idle = AgentStatusMark::marks({0, 12, 1, 13});
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(idle[0].group, attention);
    EXPECT_EQ(idle[0].rect.x, 4);
    EXPECT_DOUBLE_EQ(idle[0].rect.width, 12 * 21.0 / 13);
}

TEST(AgentStatusMark, EveryShapeIsCentredVertically) {
    // So the glyph needs no flip between a bottom-left and a top-left origin.
    for (const Rect& r : {AgentStatusMark::outline, AgentStatusMark::terminal,
                          Rect{0, AgentStatusMark::markY, 1, AgentStatusMark::markHeight}})
        EXPECT_DOUBLE_EQ(r.y + r.height / 2, AgentStatusMark::height / 2);
}

} // namespace
} // namespace pv
