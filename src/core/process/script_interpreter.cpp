#include "process/script_interpreter.hpp"

#include <algorithm>
#include <array>

namespace pv {
namespace {

bool isVersioned(std::string_view lowered, std::string_view base) {
    if (!lowered.starts_with(base)) return false;
    return std::all_of(lowered.begin() + static_cast<std::ptrdiff_t>(base.size()), lowered.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// How one family reads its options.
struct Options {
    std::string_view inlineLetters; // a short option that runs no file: -c, -e, -m
    std::string_view valueLetters;  // a short option whose value follows, in the same or the next argument
    std::span<const std::string_view> longWithValue; // long options whose value is the next argument
    std::span<const std::string_view> runsNoFile;    // long options and subcommands that run no file
    bool plusOptions = false;                        // "+o" and the like are options too
};

constexpr std::array<std::string_view, 2> shellLong = {"--rcfile", "--init-file"};
constexpr std::array<std::string_view, 1> pythonLong = {"--check-hash-based-pycs"};
constexpr std::array<std::string_view, 5> javascriptLong = {"--require", "--import", "--loader",
                                                            "--experimental-loader", "--conditions"};
constexpr std::array<std::string_view, 4> javascriptNone = {"--eval", "--print", "eval", "repl"};
constexpr std::array<std::string_view, 0> none = {};

Options optionsOf(ScriptInterpreter::Family family) {
    using F = ScriptInterpreter::Family;
    switch (family) {
    case F::shell:
        return {"cs", "oO", shellLong, none, true};
    case F::python:
        return {"cm", "WX", pythonLong, none, false};
    case F::javascript:
        return {"ep", "rC", javascriptLong, javascriptNone, false};
    case F::perl:
        return {"eE", "", none, none, false};
    case F::ruby:
        return {"e", "IrC", none, none, false};
    case F::none:
        break;
    }
    return {};
}

bool contains(std::span<const std::string_view> list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

} // namespace

ScriptInterpreter::Family ScriptInterpreter::family(std::string_view lowered) {
    constexpr std::array<std::string_view, 7> shells = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "fish"};
    constexpr std::array<std::string_view, 4> javascript = {"node", "nodejs", "bun", "deno"};
    if (contains(shells, lowered)) return Family::shell;
    if (contains(javascript, lowered)) return Family::javascript;
    if (isVersioned(lowered, "python")) return Family::python;
    if (isVersioned(lowered, "perl")) return Family::perl;
    if (isVersioned(lowered, "ruby")) return Family::ruby;
    return Family::none;
}

std::optional<std::string_view> ScriptInterpreter::scriptFile(Family family,
                                                              std::span<const std::string> arguments) {
    if (family == Family::none) return std::nullopt;
    const Options options = optionsOf(family);
    bool subcommandSeen = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument.empty()) continue;
        // "-" is standard input.
        if (argument == "-" || contains(options.runsNoFile, argument)) return std::nullopt;
        // Everything after "--" is the script and its arguments.
        if (argument == "--") {
            if (i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1] != "-")
                return arguments[i + 1];
            return std::nullopt;
        }
        if (argument.starts_with("--")) {
            if (contains(options.longWithValue, argument)) ++i;
            continue;
        }
        if (argument[0] == '-' || (options.plusOptions && argument[0] == '+')) {
            // A cluster of short options ("-ec", "-Werror"): a value letter takes the rest of the argument,
            // or the next one when it ends the cluster.
            for (std::size_t k = 1; k < argument.size(); ++k) {
                if (options.inlineLetters.find(argument[k]) != std::string_view::npos) return std::nullopt;
                if (options.valueLetters.find(argument[k]) != std::string_view::npos) {
                    if (k + 1 == argument.size()) ++i;
                    break;
                }
            }
            continue;
        }
        // "bun run x" and "deno run x" name their script after the subcommand.
        if (family == Family::javascript && !subcommandSeen && argument == "run") {
            subcommandSeen = true;
            continue;
        }
        return argument;
    }
    return std::nullopt;
}

} // namespace pv
