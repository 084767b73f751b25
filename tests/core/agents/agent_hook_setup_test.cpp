// The hook settings the set-up sheet shows: one command per event of each agent, written with every key
// in order and "/" as it is, read back by the strict reader, and a command that a real POSIX shell runs as
// exactly this program with the two arguments, whatever the path holds.

#include "agents/agent_hook_setup.hpp"
#include "common/json.hpp"

#include "command_run.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pv {
namespace {

namespace fs = std::filesystem;

// Keys in the order the text writes them, at every level below `value`; false when one level is out of order.
bool keysSortedInText(const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        std::string previous;
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first && !(previous < key)) return false;
            previous = key;
            first = false;
            if (!keysSortedInText(item)) return false;
        }
    } else if (value.is_array()) {
        for (const auto& item : value)
            if (!keysSortedInText(item)) return false;
    }
    return true;
}

std::string onlyCommand(const Json& entry) {
    // Each event: an array of one object whose "hooks" is an array of one command object.
    EXPECT_TRUE(entry.is_array() && entry.size() == 1);
    const Json& matcher = entry.at(0);
    EXPECT_EQ(matcher.size(), 1u);
    const Json& hooks = matcher.at("hooks");
    EXPECT_TRUE(hooks.is_array() && hooks.size() == 1);
    const Json& command = hooks.at(0);
    EXPECT_EQ(command.size(), 2u);
    EXPECT_EQ(command.at("type"), "command");
    return command.at("command").get<std::string>();
}

TEST(AgentHookSetup, EachAgentGetsOneCommandPerEventWithKeysSortedAndSlashesAsTheyAre) {
    const std::string executable = "/opt/pulse vorix/bin/pulsevorix";
    const struct {
        const char* provider;
        std::size_t events;
        const char* firstEvent;
        const char* lastEvent;
        const char* path;
    } cases[] = {
        {"Codex", 10, "Interrupt", "UserPromptSubmit", "~/.codex/hooks.json"},
        {"Claude", 14, "Elicitation", "UserPromptSubmit", "~/.claude/settings.json"},
        {"Devin", 8, "PermissionRequest", "UserPromptSubmit", "~/.config/devin/config.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        const auto text = AgentHookSetup::configuration(executable, c.provider);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->find("\\/"), std::string::npos);
        EXPECT_NE(text->find("/opt/pulse vorix/bin/pulsevorix"), std::string::npos);
        // Pretty-printed: one key per line.
        EXPECT_GT(std::count(text->begin(), text->end(), '\n'), static_cast<long>(c.events));
        EXPECT_TRUE(keysSortedInText(nlohmann::ordered_json::parse(*text)));

        const Json root = json::parse(*text);
        ASSERT_EQ(root.size(), 1u);
        const Json& events = root.at("hooks");
        ASSERT_EQ(events.size(), c.events);
        EXPECT_EQ(events.begin().key(), c.firstEvent);
        EXPECT_EQ((--events.end()).key(), c.lastEvent);
        for (const auto& [event, entry] : events.items())
            EXPECT_EQ(onlyCommand(entry), "'/opt/pulse vorix/bin/pulsevorix' --agent-hook " + std::string(c.provider))
                << event;
        EXPECT_EQ(AgentHookSetup::configurationPath(c.provider), c.path);
        EXPECT_NE(AgentHookSetup::explanation(c.provider).find(std::string(" existing ") + c.path + " without "),
                  std::string::npos);
    }
    // Claude's attention arrives as Notification; rate limits are never subscribed.
    const Json claude = json::parse(*AgentHookSetup::configuration(executable, "Claude")).at("hooks");
    EXPECT_TRUE(claude.contains("Notification"));
    EXPECT_FALSE(claude.contains("RateLimit"));
    // Any other name takes Claude's list.
    EXPECT_EQ(AgentHookSetup::events("Hermes").size(), 14u);
}

TEST(AgentHookSetup, APathWithQuotesSpacesAndDollarsRunsUnderAShellWithExactlyTheTwoArguments) {
    const test::TempFolder temp("pv-hook-setup");
    const fs::path folder = temp.path() / "it's $HOME and `x` \"here\"";
    fs::create_directories(folder);
    const fs::path stub = folder / "pulse'vorix";
    const fs::path seen = temp.path() / "arguments";
    {
        std::ofstream script(stub);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << seen.string() << "'\n";
    }
    fs::permissions(stub, fs::perms::owner_all);

    for (const char* provider : {"Codex", "Claude"}) {
        SCOPED_TRACE(provider);
        fs::remove(seen);
        const Json hooks = json::parse(*AgentHookSetup::configuration(stub.string(), provider)).at("hooks");
        const std::string command = onlyCommand(hooks.at("Stop"));
        EXPECT_EQ(command, AgentHookSetup::hookCommand(stub.string(), provider));
        const auto run = test::runCommand("/bin/sh", {"-c", command});
        ASSERT_EQ(run.status, 0) << run.err;
        std::ifstream in(seen);
        const std::string arguments{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(arguments, "[--agent-hook]\n[" + std::string(provider) + "]\n");
    }
    EXPECT_EQ(AgentHookSetup::hookCommand("/a'b", "Devin"), "'/a'\\''b' --agent-hook Devin");
}

TEST(AgentHookSetup, AnExecutableThatCannotBeWrittenAsTextGivesTheFixedMessage) {
    for (const std::string& executable : {std::string("/opt/pulse\xff\xfe/pulsevorix"), std::string()}) {
        EXPECT_FALSE(AgentHookSetup::configuration(executable, "Codex"));
        EXPECT_EQ(AgentHookSetup::configurationText(executable, "Codex"), "Unable to prepare hook JSON.");
    }
    // Non-ASCII that is UTF-8 is kept as it is.
    const auto text = AgentHookSetup::configuration("/home/zoë/bin/pulsevorix", "Codex");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("/home/zoë/bin/pulsevorix"), std::string::npos);
}

TEST(AgentHookSetup, ThisExecutableIsTheRunningProgramWithLinksResolved) {
    const std::string self = AgentHookSetup::thisExecutable();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self, fs::canonical(fs::read_symlink("/proc/self/exe")).string());
    EXPECT_EQ(fs::path(self).filename(), "pv_test_agents");
}

} // namespace
} // namespace pv
