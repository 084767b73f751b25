#pragma once

// The "--agent-hook" command: a coding agent runs the program with "--agent-hook" and its own name on each
// lifecycle event, with the event as one JSON object on standard input. The command finds the agent's own
// process among its ancestors and posts one agent status message for the running application. It never
// starts anything of the application, never writes to standard error, and always lets the process end
// with status 0, so an agent never sees its hook fail.

#include "agents/agent_wall_signal.hpp"
#include "common/clock.hpp"
#include "common/json.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What the command reads of one process on the way up from itself to the agent.
struct AgentHookProcess {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::uint64_t startMicros = 0;
    std::string name; // short process name
    std::string path; // executable path
    std::string cwd;  // working folder (valid UTF-8), empty when unreadable
};

struct AgentHookCommand {
    static constexpr std::string_view flag = "--agent-hook";
    // The agents whose own hook settings can run this command with events it understands: Codex, Claude
    // and Devin name the status events themselves, Gemini CLI's own event names are mapped. The other
    // supported agents have no such hooks (OpenCode loads plugins; Codex's notify passes its JSON as an
    // argument), so the command hears nothing from them.
    static constexpr std::array<std::string_view, 4> servedAgents = {"Codex", "Claude", "Devin", "Gemini CLI"};
    // Input beyond this is never read; a longer payload is cut and then fails to parse.
    static constexpr std::size_t inputLimit = 262'144;
    // The longest the command waits for its input in all, and how long it waits for more once a whole
    // JSON value has arrived, for agents that leave the pipe open after the event.
    static constexpr std::chrono::milliseconds inputWait{2000};
    static constexpr std::chrono::milliseconds inputPause{100};
    // An agent runs its hook through a shell or a wrapper or two, never through dozens.
    static constexpr int ancestorLimit = 32;
    static constexpr std::size_t workspaceLimit = 64;  // characters
    static constexpr std::size_t taskLabelLength = 88; // characters, before the ellipsis
    // Only this many non-empty lines of a prompt are searched for the task label.
    static constexpr std::size_t taskLabelLineLimit = 12;

    // What the command reaches outside itself; tests replace it.
    struct System {
        std::function<std::int32_t()> parentPid;
        std::function<std::optional<AgentHookProcess>(std::int32_t)> readProcess;
        // A process's argument list, argv[0] first; empty when unreadable. Read only for interpreters.
        std::function<std::vector<std::string>(std::int32_t)> readArguments;
        // Its wall date stamps the signal.
        std::shared_ptr<const Clock> clock;
        std::function<void(const AgentSignalUserInfo&)> post;
    };
    // The real one: getppid, the native process probe, /proc/PID/cmdline, the system clock and the session
    // bus.
    static System liveSystem();

    // Runs the command. `arguments` are the command-line arguments after the program name, beginning
    // with "--agent-hook"; the event is read from `input` and the only reply ("{}" for a Codex "Stop") is
    // written to `output`. Standard error is pointed at the null device first, so no library can write
    // to it. Returns normally on every road; the caller then ends the process with status 0.
    static void run(std::span<const std::string_view> arguments, int input, int output);
    static void run(std::span<const std::string_view> arguments, int input, int output, const System& system);

    // The agent name as the supported list spells it, matched ignoring case; nothing when none matches.
    static std::optional<std::string_view> canonicalAgentName(std::string_view name);

    // The status event to send for a hook payload (a JSON object), or nothing. Gemini CLI names its events
    // its own way; they are mapped onto the status events that mean the same.
    static std::optional<std::string> statusEvent(std::string_view provider, const Json& payload);

    // The nearest ancestor of the hook (starting at its parent) that is an agent of the given kind, by the
    // agent label rule the live process list applies too (AgentIdentity::processLabel).
    static std::optional<AgentHookProcess> findAgent(std::string_view provider, const System& system);

    // The workspace name: the last path component of the payload's "cwd" when it has one, else of the
    // agent's working folder; at most workspaceLimit characters; nothing for "/" or an empty path.
    static std::optional<std::string> workspace(const std::string* payloadCwd, std::string_view agentCwd);

    // A short label of a prompt's first meaningful line, with links and long tokens masked, at most
    // taskLabelLength characters and an ellipsis; nothing when the prompt has no such line.
    static std::optional<std::string> shortTaskLabel(std::string_view prompt);

    AgentHookCommand() = delete;
};

} // namespace pv
