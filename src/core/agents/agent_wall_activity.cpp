/*
 * Looks up the activity to show for an agent's last event in the shared event table.
 */
#include "agents/agent_wall_activity.hpp"

#include <cmath>

namespace pv {

AgentWallActivity resolveAgentWallActivity(std::optional<std::string_view> event, double age) {
    // NaN < 0 is false, so NaN needs its own test.
    if (!event || std::isnan(age) || age < 0) return AgentWallActivity::unavailable;
    for (const auto& entry : agentEventActivities)
        if (entry.event == *event) return age <= agentWorkWindowSeconds ? entry.whileRecent : entry.whenOlder;
    return AgentWallActivity::unavailable;
}

} // namespace pv
