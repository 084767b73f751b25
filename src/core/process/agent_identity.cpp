/*
 * Maps a process to a coding agent's label by comparing lower-cased program names with a fixed
 * table. processLabel takes the widest route: it tries the executable and process name first, and
 * for a script interpreter then reads the argument list, picks the script with interpretedScript
 * and labels that by its file name. Both label overloads end in labelWithPrefix and differ in
 * where the home folder comes from. Nothing is kept between calls except the folder prefix cached
 * in the two-argument label.
 */
#include "process/agent_identity.hpp"

#include "common/path_name.hpp"
#include "common/text.hpp"
#include "common/user_folders.hpp"
#include "process/script_interpreter.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>
#include <vector>

namespace pv {
namespace {

// Lower-cased program name -> agent label.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> executables = {{
    {"codex", "Codex"},
    {"claude", "Claude"},
    {"devin", "Devin"},
    {"hermes", "Hermes"},
    {"aider", "Aider"},
    {"gemini", "Gemini CLI"},
    {"opencode", "OpenCode"},
    {"cursor-agent", "Cursor CLI"},
}};

std::optional<std::string> lookup(std::string_view lowered) {
    for (const auto& [program, label] : executables)
        if (program == lowered) return std::string(label);
    return std::nullopt;
}

// Claude's native installer keeps each release as a file named by its version ("2.0.14") in this folder.
std::string claudeVersionsPrefix(std::string_view home) {
    return (std::filesystem::path(home) / ".local/share/claude/versions").string() + "/";
}

// Accepts exactly three numeric pieces: "2.0.14" splits into 2, 0 and 14 and passes, while "2.0"
// gives two and fails. When no further dot is found, the last piece is all that remains and rest
// becomes empty.
bool isVersionName(std::string_view loweredName) {
    std::vector<std::string_view> pieces;
    std::string_view rest = loweredName;
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        rest.remove_prefix(dot == std::string_view::npos ? rest.size() : dot + 1);
        if (!piece.empty()) pieces.push_back(piece);
    }
    if (pieces.size() != 3) return false;
    for (const auto piece : pieces)
        if (!text::isAllNumeric(piece)) return false;
    return true;
}

// Interpreters whose scripts may be agents: Python's and JavaScript's.
bool isInterpreterName(std::string_view lowered) {
    const auto family = ScriptInterpreter::family(lowered);
    return family == ScriptInterpreter::Family::python || family == ScriptInterpreter::Family::javascript;
}

} // namespace

bool AgentIdentity::isScriptInterpreter(std::string_view executable, std::string_view processName) {
    return isInterpreterName(text::lowercased(lastPathComponent(executable))) ||
           isInterpreterName(text::lowercased(processName));
}

// The returned view points into arguments, so the caller must keep that list alive while using it.
// For "python -m aider" the option is skipped and "aider" is returned.
std::optional<std::string_view> AgentIdentity::interpretedScript(std::string_view executable,
                                                                 std::string_view processName,
                                                                 std::span<const std::string> arguments) {
    if (!isScriptInterpreter(executable, processName)) return std::nullopt;
    const std::string program = text::lowercased(lastPathComponent(executable));
    bool subcommandSeen = false;
    // Starts at 1 because argv[0] is the interpreter itself.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.empty() || argument.starts_with('-')) continue;
        // "bun run x" and "deno run x" name their script after the subcommand.
        if (!subcommandSeen && argument == "run" && (program == "bun" || program == "deno")) {
            // The flag lets a single "run" pass, so in "bun run run" the second is taken as the
            // script.
            subcommandSeen = true;
            continue;
        }
        return argument;
    }
    return std::nullopt;
}

namespace {

std::optional<std::string> labelWithPrefix(std::string_view executable, std::string_view processName,
                                           std::string_view versionsPrefix) {
    const std::string lastLowered = text::lowercased(lastPathComponent(executable));
    if (auto found = lookup(lastLowered)) return found;
    if (auto found = lookup(text::lowercased(processName))) return found;
    // An empty prefix is ruled out first because every path starts with it, which would label any
    // file named like a version. With the prefix, ".../versions/2.0.14" becomes Claude.
    if (!versionsPrefix.empty() && executable.starts_with(versionsPrefix) && isVersionName(lastLowered))
        return lookup("claude");
    return std::nullopt;
}

} // namespace

// The static prefix is set on the first call, so a home folder that changes later has no effect
// here.
std::optional<std::string> AgentIdentity::label(std::string_view executable, std::string_view processName) {
    // Runs for every process of every pass: the folder prefix is built once.
    static const std::string prefix =
        UserFolders::home().empty() ? std::string() : claudeVersionsPrefix(UserFolders::home());
    return labelWithPrefix(executable, processName, prefix);
}

std::optional<std::string> AgentIdentity::processLabel(std::string_view executable, std::string_view processName,
                                                       const ArgumentReader& arguments) {
    if (auto found = label(executable, processName)) return found;
    if (!arguments || !isScriptInterpreter(executable, processName)) return std::nullopt;
    const std::vector<std::string> list = arguments();
    // The process name is left empty so that just the script's file name counts: "/usr/bin/gemini"
    // gives "Gemini CLI".
    if (const auto script = interpretedScript(executable, processName, list)) return label(*script, std::string_view());
    return std::nullopt;
}

std::vector<std::string> AgentIdentity::commandLineArguments(std::string_view bytes) {
    std::vector<std::string> arguments;
    while (!bytes.empty()) {
        const auto end = bytes.find('\0');
        arguments.push_back(text::validUtf8(bytes.substr(0, end)));
        // An empty argument between two zero bytes is kept as an empty string, while the zero byte
        // after the last argument adds none.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return arguments;
}

std::optional<std::string> AgentIdentity::label(std::string_view executable, std::string_view processName,
                                                std::string_view homeDirectory) {
    return labelWithPrefix(executable, processName,
                           homeDirectory.empty() ? std::string() : claudeVersionsPrefix(homeDirectory));
}

} // namespace pv
