#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The coding agents the monitor recognises, by program name.
struct AgentIdentity {
    static constexpr std::array<std::string_view, 8> supportedNames = {
        "Codex", "Claude", "Devin", "Hermes", "Aider", "Gemini CLI", "OpenCode", "Cursor CLI"};

    // The agent label of a process from its executable path and name, or nothing.
    static std::optional<std::string> label(std::string_view executable, std::string_view processName);

    // The same with an explicit home folder (the one-argument form uses the current user's).
    static std::optional<std::string> label(std::string_view executable, std::string_view processName,
                                            std::string_view homeDirectory);

    // The agent label of a process, the one rule the agent hook and the live process list share: by its
    // executable or name (label above); failing that, for a script interpreter, by the file name of the
    // script it runs, found in its argument list (argv[0] first), which is asked for only then. Agents
    // written for an interpreter show only the interpreter as their executable and name: Gemini CLI runs
    // as "node <prefix>/bin/gemini".
    using ArgumentReader = std::function<std::vector<std::string>()>;
    static std::optional<std::string> processLabel(std::string_view executable, std::string_view processName,
                                                   const ArgumentReader& arguments);

    // The argument list in the bytes of a process's cmdline: the pieces between zero bytes, each made
    // valid UTF-8.
    static std::vector<std::string> commandLineArguments(std::string_view bytes);

    // A script interpreter whose scripts may be agents (node, bun, deno, python), by executable or name.
    static bool isScriptInterpreter(std::string_view executable, std::string_view processName);

    // The script a script interpreter (node, bun, deno, python) runs, from the process's argument list
    // (argv[0] first): the first argument that is not an option, after a "run" subcommand of bun or deno.
    // Agents written for an interpreter show only the interpreter as their executable and name. Nothing
    // when the process is no such interpreter or names no script.
    static std::optional<std::string_view> interpretedScript(std::string_view executable,
                                                             std::string_view processName,
                                                             std::span<const std::string> arguments);
};

} // namespace pv
