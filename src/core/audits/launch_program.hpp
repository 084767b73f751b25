#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Which program a launch file or desktop entry names, found without running anything.
struct LaunchProgram {
    // The file a program word stands for: an absolute path without a ".." component as it is; a bare name
    // (no slash) looked up in the folders of `searchPath` in order, the first regular file there that may be
    // executed; anything else (a relative path with a slash) names nothing.
    static std::optional<std::string> resolve(std::string_view word, const std::vector<std::string>& searchPath);

    // What a launch command runs.
    struct Command {
        std::string program;               // resolved as resolve() does
        std::optional<std::string> script; // the script file the program runs, when it is a script interpreter
        friend bool operator==(const Command&, const Command&) = default;
    };
    // The command of a launch file's words (the program first), seen through `env`: its options and NAME=value
    // assignments come before the program it runs. The script is the one ScriptInterpreter::scriptFile finds,
    // as written. Nothing when no program qualifies.
    static std::optional<Command> command(std::span<const std::string> words,
                                          const std::vector<std::string>& searchPath);

    // The absolute folders of $PATH, in order.
    static std::vector<std::string> searchPath();
};

} // namespace pv
