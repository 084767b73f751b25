#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pv {

// Programs that run a script file named on their command line: a script started by its own name ("#!" line)
// shows only its interpreter as the process's executable, with the script's path as the first argument.
// Pure; any thread.
struct ScriptInterpreter {
    enum class Family { none, shell, python, javascript, perl, ruby };

    // By a lower-cased program file name: sh, bash, dash, zsh, ksh, mksh, fish; python, perl and ruby, each
    // also with its version ("python3.11"); node, nodejs, bun, deno.
    static Family family(std::string_view loweredName);

    // The script file an interpreter of `family` runs, from its argument list (argv[0] first): the first
    // argument that is neither an option nor an option's value (after "run" for bun and deno). Nothing when
    // the interpreter runs code given on the command line (-c, -e), a module (-m) or its standard input, or
    // the list names no script.
    static std::optional<std::string_view> scriptFile(Family family, std::span<const std::string> arguments);
};

} // namespace pv
