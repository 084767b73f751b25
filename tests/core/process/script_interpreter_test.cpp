// Which programs run a script named on their command line, and which argument names it.

#include "process/script_interpreter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pv {
namespace {

using F = ScriptInterpreter::Family;

// A version suffix still matches, as in "python3.11", "perl5.36" and "ruby3.1", but other trailing
// text does not: "python3-config" and "shx" both give none.
TEST(ScriptInterpreter, FamiliesByProgramName) {
    const std::pair<std::string_view, F> cases[] = {
        {"sh", F::shell},      {"dash", F::shell},   {"bash", F::shell},       {"python3.11", F::python},
        {"python", F::python}, {"node", F::javascript}, {"bun", F::javascript}, {"perl5.36", F::perl},
        {"ruby3.1", F::ruby},  {"python3-config", F::none}, {"shx", F::none}, {"", F::none},
    };
    for (const auto& [name, family] : cases)
        EXPECT_EQ(ScriptInterpreter::family(name), family) << name;
}

// An option that takes a value must consume the next word. In "bash -e -o pipefail run.sh",
// skipping only words with a dash would return "pipefail" instead of "run.sh". A clustered flag
// such as "-ec" or "-Bc" still means inline code, and after "--" even "-odd-name" is a file.
TEST(ScriptInterpreter, TheScriptFileOrNoneForInlineCode) {
    const struct {
        F family;
        std::vector<std::string> arguments;
        std::optional<std::string> script;
    } cases[] = {
        {F::shell, {"/bin/sh", "/home/u/bin/x-auto", "--start"}, "/home/u/bin/x-auto"},
        {F::shell, {"bash", "-e", "-o", "pipefail", "run.sh"}, "run.sh"},
        {F::shell, {"sh", "-ec", "echo hi"}, std::nullopt},
        {F::shell, {"sh", "-s"}, std::nullopt},
        {F::shell, {"sh", "--", "-odd-name"}, "-odd-name"},
        {F::python, {"python3", "-u", "-W", "ignore", "/srv/y-svc", "--serve"}, "/srv/y-svc"},
        {F::python, {"python3", "-Werror", "y.py"}, "y.py"},
        {F::python, {"python3", "-m", "http.server"}, std::nullopt},
        {F::python, {"python3", "-Bc", "print(1)"}, std::nullopt},
        {F::python, {"python3", "-"}, std::nullopt},
        {F::javascript, {"node", "--require", "ts-node/register", "app.ts"}, "app.ts"},
        {F::javascript, {"bun", "run", "server.js"}, "server.js"},
        {F::javascript, {"node", "-e", "1"}, std::nullopt},
        {F::perl, {"perl", "-w", "tool.pl"}, "tool.pl"},
        {F::none, {"/usr/bin/tool", "file"}, std::nullopt},
        {F::shell, {"sh"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The list includes the program itself at index 0, so {"sh"} alone has no script.
        const auto script = ScriptInterpreter::scriptFile(c.family, c.arguments);
        // The result is copied into an optional string so that both sides have one type. The
        // message reads back(), so each row needs at least one argument.
        EXPECT_EQ(script ? std::optional<std::string>(*script) : std::nullopt, c.script) << c.arguments.back();
    }
}

} // namespace
} // namespace pv
