/*
 * Builds the hook settings a user copies into an agent's own configuration, so that the agent runs
 * this program with "--agent-hook" on its lifecycle events. The provider name selects both the
 * settings path and the event list, and every listed event gets the same shell command. The code
 * only returns text: it never opens or edits the settings file, so merging is left to the user. No
 * state is kept between calls.
 */
#include "agents/agent_hook_setup.hpp"

#include "agents/agent_wall_activity.hpp"
#include "common/json.hpp"
#include "common/text.hpp"

#include <filesystem>
#include <system_error>

namespace pv {

namespace {

namespace event = agent_event;

// Claude reports attention through "Notification", which the hook maps to a status event.
constexpr std::string_view notification = "Notification";

// Sorted, as the written JSON lists them. Rate limits are never subscribed: Claude's arrive as StopFailure.
constexpr std::array<std::string_view, 10> codexEvents{
    event::interrupt,  event::permissionRequest, event::postCompact,  event::postToolUse, event::preCompact,
    event::preToolUse, event::sessionEnd,        event::sessionStart, event::stop,        event::userPromptSubmit,
};
// Differs from the other two lists in using postCompaction instead of postCompact, and has no
// preCompact entry.
constexpr std::array<std::string_view, 8> devinEvents{
    event::permissionRequest, event::postCompaction, event::postToolUse, event::preToolUse,
    event::sessionEnd,        event::sessionStart,   event::stop,        event::userPromptSubmit,
};
// A notification is sent on only if statusEvent knows its type, and a stopFailure whose error is
// "rate_limit" becomes the rate limit event.
constexpr std::array<std::string_view, 14> claudeEvents{
    event::elicitation, event::elicitationResult, notification,        event::permissionRequest,
    event::postCompact, event::postToolUse,       event::postToolUseFailure, event::preCompact,
    event::preToolUse,  event::sessionEnd,        event::sessionStart, event::stop,
    event::stopFailure, event::userPromptSubmit,
};

} // namespace

std::string_view AgentHookSetup::configurationPath(std::string_view provider) {
    if (provider == "Claude") return "~/.claude/settings.json";
    if (provider == "Devin") return "~/.config/devin/config.json";
    return "~/.codex/hooks.json";
}

// The span points into constants with static lifetime, so callers may keep it. Names match
// exactly, including case.
std::span<const std::string_view> AgentHookSetup::events(std::string_view provider) {
    if (provider == "Codex") return codexEvents;
    if (provider == "Devin") return devinEvents;
    return claudeEvents;
}

std::string AgentHookSetup::explanation(std::string_view provider) {
    return "The wall uses local lifecycle events to tell work from an idle process. Add these hooks to your "
           "existing " +
           std::string(configurationPath(provider)) +
           " without replacing other entries. For a prompt event, the hook derives a short latest-request label "
           "and sends it with the event, process identity and workspace name through a local session-bus signal. "
           "It discards the full prompt and does not read transcripts.";
}

std::string AgentHookSetup::copyTitle(std::string_view provider) {
    return "Copy " + std::string(provider) + " hook JSON";
}

// Single quotes keep spaces and "$" in the path literal for the shell. A quote inside closes the
// string, adds an escaped quote and reopens it: /opt/it's/pv becomes '/opt/it'\''s/pv'. The
// provider is appended unquoted and must be one shell word, because AgentHookCommand::run accepts
// exactly two arguments.
std::string AgentHookSetup::hookCommand(std::string_view executable, std::string_view provider) {
    std::string command = "'";
    for (const char c : executable) {
        if (c == '\'') command += "'\\''";
        else command += c;
    }
    command += "' --agent-hook ";
    command += provider;
    return command;
}

std::optional<std::string> AgentHookSetup::configuration(std::string_view executable, std::string_view provider) {
    // Without its executable the command would run nothing.
    if (executable.empty()) return std::nullopt;
    const std::string command = hookCommand(executable, provider);
    // The writer would replace bytes that are not UTF-8, and the agent would then run another path.
    if (!text::isValidUtf8(command)) return std::nullopt;
    Json hooks = Json::object();
    for (const std::string_view name : events(provider)) {
        Json entry = Json::object();
        entry["type"] = "command";
        entry["command"] = command;
        Json matcher = Json::object();
        // Two levels share the key "hooks": the event maps to an array of groups, and each group
        // holds its own array of commands, as in
        // {"hooks":{"Stop":[{"hooks":[{"type":"command",...}]}]}}.
        matcher["hooks"] = Json::array({entry});
        hooks[std::string(name)] = Json::array({matcher});
    }
    Json root = Json::object();
    root["hooks"] = std::move(hooks);
    try {
        return json::writePretty(root, json::Slash::plain);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Always yields something to display: an empty path, invalid UTF-8 or a failed write gives
// unavailableJSON.
std::string AgentHookSetup::configurationText(std::string_view executable, std::string_view provider) {
    return configuration(executable, provider).value_or(std::string(unavailableJSON));
}

// Resolves the link to the real file, since "/proc/self/exe" written into the settings would name
// whichever process opened it. On failure the empty result makes configuration return nothing.
std::string AgentHookSetup::thisExecutable() {
    std::error_code error;
    const auto path = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace pv
