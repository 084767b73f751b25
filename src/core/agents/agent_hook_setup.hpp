#pragma once

// What the hook set-up sheet offers for one agent: the settings file to edit, the hook command that runs
// this program's executable as the agent's hook, and the hook JSON to merge into the agent's settings. The
// sheet writes nothing: the user pastes the JSON. Every text of the sheet lives here, beside the rules that
// compose them.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pv {

struct AgentHookSetup {
    // The agents the sheet offers, in the picker's order; the first is selected when it opens.
    static constexpr std::array<std::string_view, 3> providers = {"Codex", "Claude", "Devin"};

    static constexpr std::string_view title = "Agent status hooks";
    static constexpr std::string_view pickerTitle = "Agent";
    static constexpr std::string_view reviewJSONTitle = "Review hook JSON";
    static constexpr std::string_view unavailableJSON = "Unable to prepare hook JSON.";
    static constexpr std::string_view copyResumeTitle = "Copy Codex resume command";
    static constexpr std::string_view resumeCommand = "codex resume --no-daemon";
    // The Codex-only note, with its commands between backquotes (shown as inline code).
    static constexpr std::string_view codexNote =
        "For an existing shared-server Codex terminal, choose Link Codex Session on its wall tile and enter the ID "
        "shown by `/status`. For automatic linking in new sessions, start with `codex --no-daemon` or resume with "
        "`codex resume --no-daemon`. Codex may ask you to review hook changes before they run.";
    static constexpr std::string_view keepSettingsNote =
        "Keep existing settings. New events appear after the agent reloads its hooks and starts work. Older "
        "sessions may need to restart before they send events. The wall shows terminal agent sessions and locally "
        "instrumented background agents. Uninstrumented terminal agents stay orange as status unavailable. Shared "
        "Codex app servers stay in the process list because their hooks do not identify a terminal client.";

    // The sheet is taller while Codex, with its extra note and button, is selected.
    static constexpr int width = 640;
    static constexpr int codexHeight = 640;
    static constexpr int otherHeight = 540;
    static int height(std::string_view provider) { return provider == "Codex" ? codexHeight : otherHeight; }

    // The settings file the agent reads its hooks from, as the user writes it.
    static std::string_view configurationPath(std::string_view provider);
    // The events the agent's hooks subscribe to, in sorted order: Codex's, Devin's, or Claude's for any
    // other name.
    static std::span<const std::string_view> events(std::string_view provider);

    // The opening paragraph, naming the settings file.
    static std::string explanation(std::string_view provider);
    // "Copy <provider> hook JSON".
    static std::string copyTitle(std::string_view provider);

    // `executable` single-quoted for a POSIX shell (each quote inside it written as '\''), then
    // " --agent-hook " and the agent's name. The executable's bytes are kept as they are.
    static std::string hookCommand(std::string_view executable, std::string_view provider);
    // The hook JSON for the agent: pretty-printed, keys sorted at every level, "/" not escaped. None when it
    // cannot be written as text (no executable, or a path that is not UTF-8).
    static std::optional<std::string> configuration(std::string_view executable, std::string_view provider);
    // The JSON, or the text that takes its place in the sheet and on the clipboard.
    static std::string configurationText(std::string_view executable, std::string_view provider);

    // This program's executable, from /proc/self/exe with every link resolved; empty when it cannot be read.
    static std::string thisExecutable();

    AgentHookSetup() = delete;
};

} // namespace pv
