#pragma once

// What an agent is doing, as the agent wall, the status menu and the agent sessions page show it, and the
// one table of status events that the hook may send and the application accepts.

#include "common/json.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pv {

// Cases in display order; the raw value is the display text (see the table below).
enum class AgentWallActivity { working, waiting, rateLimited, stopped, failed, unavailable };

template <> struct JsonEnumTable<AgentWallActivity> {
    static constexpr std::array<std::pair<AgentWallActivity, std::string_view>, 6> entries{{
        {AgentWallActivity::working, "Working"},
        {AgentWallActivity::waiting, "Needs input"},
        {AgentWallActivity::rateLimited, "Rate limited"},
        {AgentWallActivity::stopped, "Stopped"},
        {AgentWallActivity::failed, "Failed"},
        {AgentWallActivity::unavailable, "Status unavailable"},
    }};
};

// The status events an agent status message may carry.
namespace agent_event {
inline constexpr std::string_view sessionStart = "SessionStart";
inline constexpr std::string_view userPromptSubmit = "UserPromptSubmit";
inline constexpr std::string_view preToolUse = "PreToolUse";
inline constexpr std::string_view postToolUse = "PostToolUse";
inline constexpr std::string_view permissionRequest = "PermissionRequest";
inline constexpr std::string_view postToolUseFailure = "PostToolUseFailure";
inline constexpr std::string_view preCompact = "PreCompact";
inline constexpr std::string_view postCompact = "PostCompact";
inline constexpr std::string_view postCompaction = "PostCompaction";
inline constexpr std::string_view elicitation = "Elicitation";
inline constexpr std::string_view elicitationResult = "ElicitationResult";
inline constexpr std::string_view stop = "Stop";
inline constexpr std::string_view stopFailure = "StopFailure";
inline constexpr std::string_view rateLimit = "RateLimit";
inline constexpr std::string_view interrupt = "Interrupt";
inline constexpr std::string_view sessionEnd = "SessionEnd";
} // namespace agent_event

// Work events count as work only while they are this recent; an agent that went quiet longer than this
// may have died in the middle of a turn, so its state is no longer known.
inline constexpr double agentWorkWindowSeconds = 300;

// One status event and the activity it shows, while recent (age at most agentWorkWindowSeconds) and later.
struct AgentEventActivity {
    std::string_view event;
    AgentWallActivity whileRecent;
    AgentWallActivity whenOlder;
};

inline constexpr std::array<AgentEventActivity, 16> agentEventActivities{{
    {agent_event::sessionStart, AgentWallActivity::unavailable, AgentWallActivity::unavailable},
    {agent_event::userPromptSubmit, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::preToolUse, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::postToolUse, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::permissionRequest, AgentWallActivity::waiting, AgentWallActivity::waiting},
    {agent_event::postToolUseFailure, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::preCompact, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::postCompact, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::postCompaction, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::elicitation, AgentWallActivity::waiting, AgentWallActivity::waiting},
    {agent_event::elicitationResult, AgentWallActivity::working, AgentWallActivity::unavailable},
    {agent_event::stop, AgentWallActivity::stopped, AgentWallActivity::stopped},
    {agent_event::stopFailure, AgentWallActivity::failed, AgentWallActivity::failed},
    {agent_event::rateLimit, AgentWallActivity::rateLimited, AgentWallActivity::rateLimited},
    {agent_event::interrupt, AgentWallActivity::stopped, AgentWallActivity::stopped},
    {agent_event::sessionEnd, AgentWallActivity::stopped, AgentWallActivity::stopped},
}};

// The activity for an agent's last event (none when it sent none) and that event's age in seconds.
// Unknown events, a negative age and an age that is not a number show as unavailable.
AgentWallActivity resolveAgentWallActivity(std::optional<std::string_view> event, double age);

// The display text, and the case back from it.
inline std::string_view displayText(AgentWallActivity activity) {
    return enumText(activity);
}
inline std::optional<AgentWallActivity> agentWallActivity(std::string_view displayText) {
    return enumFromText<AgentWallActivity>(displayText);
}

} // namespace pv
