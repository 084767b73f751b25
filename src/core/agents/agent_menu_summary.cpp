/*
 * Sorts agent activities into three groups, counts them, and turns the counts into a spoken
 * sentence and a row of marks. Both counting overloads feed the same helper, so in a summary they
 * build the total equals the sum of the three groups. The mark layout relies on that sum to fill
 * its area exactly. Nothing here keeps state between calls.
 */
#include "agents/agent_menu_summary.hpp"

#include <array>

namespace pv {

AgentStatusGroup agentStatusGroup(AgentWallActivity activity) {
    switch (activity) {
    case AgentWallActivity::working:
        return AgentStatusGroup::working;
    case AgentWallActivity::failed:
        return AgentStatusGroup::failed;
    case AgentWallActivity::waiting:
    case AgentWallActivity::rateLimited:
    case AgentWallActivity::stopped:
    case AgentWallActivity::unavailable:
        // Leaves the switch for the return below, which also gives attention for a value outside
        // the enumeration.
        break;
    }
    return AgentStatusGroup::attention;
}

namespace {

void add(AgentMenuSummary& summary, AgentWallActivity activity) {
    switch (agentStatusGroup(activity)) {
    case AgentStatusGroup::working:
        ++summary.working;
        break;
    case AgentStatusGroup::attention:
        ++summary.attention;
        break;
    case AgentStatusGroup::failed:
        ++summary.failed;
        break;
    }
    ++summary.total;
}

} // namespace

AgentMenuSummary AgentMenuSummary::counting(std::span<const AgentWallActivity> activities) {
    AgentMenuSummary summary;
    for (const AgentWallActivity activity : activities) add(summary, activity);
    return summary;
}

AgentMenuSummary AgentMenuSummary::counting(const std::vector<AgentWallTile>& tiles) {
    AgentMenuSummary summary;
    for (const AgentWallTile& tile : tiles) add(summary, tile.activity);
    return summary;
}

int AgentMenuSummary::count(AgentStatusGroup group) const {
    switch (group) {
    case AgentStatusGroup::working:
        return working;
    case AgentStatusGroup::attention:
        return attention;
    case AgentStatusGroup::failed:
        return failed;
    }
    return 0;
}

std::string AgentMenuSummary::accessibilityLabel() const {
    return "Agent sessions: " + std::to_string(working) + " recently working, " + std::to_string(total) +
           " detected in total, " + std::to_string(attention) +
           " waiting, rate limited, stopped, or status unavailable, " + std::to_string(failed) + " failed";
}

AgentStatusMark::Colour AgentStatusMark::colour(AgentStatusGroup group) {
    switch (group) {
    case AgentStatusGroup::working:
        return {0.42, 0.79, 0.62};
    case AgentStatusGroup::attention:
        return {0.87, 0.67, 0.28};
    case AgentStatusGroup::failed:
        return {0.9, 0.46, 0.4};
    }
    return outlineColour;
}

std::vector<AgentStatusMark::Mark> AgentStatusMark::marks(const AgentMenuSummary& summary) {
    constexpr std::array<AgentStatusGroup, 3> order{AgentStatusGroup::working, AgentStatusGroup::attention,
                                                    AgentStatusGroup::failed};
    std::vector<Mark> marks;
    // An empty summary draws no marks, and leaving here keeps the divisions by the total away from
    // zero.
    if (summary.total <= 0) return marks;
    const double total = summary.total;
    double x = areaX;
    if (summary.total <= maximumCells) {
        // Three sessions give (21 - 2 * 1) / 3 = 6.33 per cell, so the last cell ends at x 25, the
        // right edge of the area; twelve give (21 - 11) / 12 = 0.83.
        const double cell = (areaWidth - (total - 1) * cellGap) / total;
        for (const AgentStatusGroup group : order)
            for (int i = 0; i < summary.count(group); ++i) {
                marks.push_back({{x, markY, cell, markHeight}, group});
                x += cell + cellGap;
            }
        return marks;
    }
    for (const AgentStatusGroup group : order) {
        const int count = summary.count(group);
        // Skipped so that an empty group leaves no zero-width mark.
        if (count <= 0) continue;
        // Bars touch, without a gap. Of 20 sessions, 10 working, 6 in attention and 4 failed give
        // widths of 10.5, 6.3 and 4.2, together 21.
        const double bar = count * areaWidth / total;
        marks.push_back({{x, markY, bar, markHeight}, group});
        x += bar;
    }
    return marks;
}

} // namespace pv
