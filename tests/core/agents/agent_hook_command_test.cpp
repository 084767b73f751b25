#include "agents/agent_hook_command.hpp"
#include "agents/agent_session_key.hpp"
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace pv {
namespace {

Json payload(std::string_view text) {
    return json::parse(text);
}

std::string repeated(std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

TEST(AgentHookStatusEvent, MapsHookEventsToStatusEvents) {
    struct Case {
        const char* provider;
        const char* payload;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Claude", R"({})", std::nullopt},
        {"Claude", R"({"hook_event_name": 7})", std::nullopt},
        {"Claude", R"({"hook_event_name": "PreToolUse"})", "PreToolUse"},
        {"Claude", R"({"hook_event_name": "StopFailure", "error": "rate_limit"})", "RateLimit"},
        {"Claude", R"({"hook_event_name": "StopFailure", "error": "overloaded"})", "StopFailure"},
        {"Claude", R"({"hook_event_name": "StopFailure", "error": 429})", "StopFailure"},
        {"Claude", R"({"hook_event_name": "StopFailure"})", "StopFailure"},
        {"Codex", R"({"hook_event_name": "StopFailure", "error": "rate_limit"})", "StopFailure"},
        {"Gemini CLI", R"({"hook_event_name": "StopFailure", "error": "rate_limit"})", "StopFailure"},
        {"Claude", R"({"hook_event_name": "Notification", "notification_type": "permission_prompt"})",
         "PermissionRequest"},
        {"Codex", R"({"hook_event_name": "Notification", "notification_type": "elicitation_dialog"})",
         "PermissionRequest"},
        {"Devin", R"({"hook_event_name": "Notification", "notification_type": "elicitation_url_dialog"})",
         "PermissionRequest"},
        {"Aider", R"({"hook_event_name": "Notification", "notification_type": "agent_needs_input"})",
         "PermissionRequest"},
        {"Claude", R"({"hook_event_name": "Notification", "notification_type": "idle_prompt"})", "Stop"},
        {"Hermes", R"({"hook_event_name": "Notification", "notification_type": "agent_completed"})", "Stop"},
        {"Claude", R"({"hook_event_name": "Notification", "notification_type": "auth_success"})",
         std::nullopt},
        {"Claude", R"({"hook_event_name": "Notification", "notification_type": "Idle_Prompt"})",
         std::nullopt},
        {"Claude", R"({"hook_event_name": "Notification", "notification_type": null})", std::nullopt},
        {"Claude", R"({"hook_event_name": "Notification"})", std::nullopt},
        {"Claude", R"({"hook_event_name": "RateLimit"})", std::nullopt},
        {"Claude", R"({"hook_event_name": "SubagentStop"})", std::nullopt},
        {"Claude", R"({"hook_event_name": "stop"})", std::nullopt},
        {"OpenCode", R"({"hook_event_name": "SessionStart"})", "SessionStart"},
        {"Cursor CLI", R"({"hook_event_name": "PostCompaction"})", "PostCompaction"},
        // Gemini CLI's own names, shaped as it sends them.
        {"Gemini CLI", R"({"hook_event_name": "SessionStart", "source": "startup"})", "SessionStart"},
        {"Gemini CLI", R"({"hook_event_name": "SessionEnd", "reason": "exit"})", "SessionEnd"},
        {"Gemini CLI", R"({"hook_event_name": "BeforeAgent", "prompt": "Fix the test"})", "UserPromptSubmit"},
        {"Gemini CLI", R"({"hook_event_name": "AfterAgent", "prompt": "x", "prompt_response": "y"})", "Stop"},
        {"Gemini CLI", R"({"hook_event_name": "BeforeTool", "tool_name": "run_shell_command"})",
         "PreToolUse"},
        {"Gemini CLI", R"({"hook_event_name": "AfterTool", "tool_name": "read_file"})", "PostToolUse"},
        {"Gemini CLI", R"({"hook_event_name": "PreCompress", "trigger": "auto"})", "PreCompact"},
        {"Gemini CLI", R"({"hook_event_name": "Notification", "notification_type": "ToolPermission"})",
         "PermissionRequest"},
        {"Gemini CLI", R"({"hook_event_name": "Notification", "notification_type": "idle_prompt"})", "Stop"},
        {"Gemini CLI", R"({"hook_event_name": "BeforeModel"})", std::nullopt},
        {"Gemini CLI", R"({"hook_event_name": "AfterModel"})", std::nullopt},
        {"Gemini CLI", R"({"hook_event_name": "BeforeToolSelection"})", std::nullopt},
        // The names are Gemini CLI's only.
        {"Claude", R"({"hook_event_name": "BeforeAgent", "prompt": "Fix the test"})", std::nullopt},
        {"Codex", R"({"hook_event_name": "AfterAgent"})", std::nullopt},
        {"Claude", R"({"hook_event_name": "Notification", "notification_type": "ToolPermission"})",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.payload);
        const auto event = AgentHookCommand::statusEvent(c.provider, payload(c.payload));
        EXPECT_EQ(event, c.expected);
        if (event) {
            EXPECT_TRUE(AgentWallSignal::isAllowedEvent(*event));
        }
    }
}

TEST(AgentHookCommand, MatchesAgentNamesIgnoringCase) {
    EXPECT_EQ(AgentHookCommand::canonicalAgentName("codex"), "Codex");
    EXPECT_EQ(AgentHookCommand::canonicalAgentName("GEMINI cli"), "Gemini CLI");
    EXPECT_EQ(AgentHookCommand::canonicalAgentName("cursor cli"), "Cursor CLI");
    EXPECT_FALSE(AgentHookCommand::canonicalAgentName("Cursor"));
    EXPECT_FALSE(AgentHookCommand::canonicalAgentName("gemini"));
    EXPECT_FALSE(AgentHookCommand::canonicalAgentName(""));
}

TEST(AgentHookWorkspace, TakesTheLastPathComponent) {
    struct Case {
        std::optional<std::string> cwd;
        std::string agentCwd;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/", "/home/u/proj", std::nullopt},
        {"///", "/home/u/proj", std::nullopt},
        {"", "/home/u/proj", std::nullopt},
        {"/home/u/api", "/home/u/proj", "api"},
        {"/home/u/api/", "", "api"},
        {"/home/u//api//", "", "api"},
        {"relative/dir", "", "dir"},
        {"api", "", "api"},
        {std::nullopt, "/home/u/proj", "proj"},
        {std::nullopt, "/", std::nullopt},
        {std::nullopt, "", std::nullopt},
        {"/srv/" + std::string(100, 'n'), "", std::string(64, 'n')},
        {"/srv/" + repeated("e\u0301", 70), "", repeated("e\u0301", 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cwd.value_or("<none>") + " / " + c.agentCwd);
        EXPECT_EQ(AgentHookCommand::workspace(c.cwd ? &*c.cwd : nullptr, c.agentCwd), c.expected);
    }
}

TEST(AgentHookTaskLabel, MasksAndShortensTheFirstMeaningfulLine) {
    const std::string id27(27, 'a'), id28(28, 'a');
    // Words, so the long-token mask leaves them alone.
    const std::string line88 = repeated("abcd ", 17) + "abc", line200 = repeated("abcd ", 40);
    struct Case {
        std::string prompt;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Fix the login form", "Fix the login form"},
        {"  \n\n  Fix it  \n second line", "Fix it"},
        {"<task-notification>\nstatus", std::nullopt},
        {"  \n <task-notification> done", std::nullopt},
        {"Read <task-notification> later", "Read <task-notification> later"},
        {"", std::nullopt},
        {" \t\n\r\n ", std::nullopt},
        {"<pasted_content id=1>\n```\ncode\n```\nExplain this", "code"},
        {"```swift\n<pasted_content>\n   \nExplain", "Explain"},
        // Twelve counted lines (blank ones count, empty ones do not) hide the thirteenth.
        {repeated("```\n\n", 6) + repeated(" \n", 6) + "Thirteenth", std::nullopt},
        {repeated("```\n\n", 6) + repeated(" \n", 5) + "Twelfth", "Twelfth"},
        {"See https://example.com/a?b=c and http://x.y", "See [link] and [link]"},
        {"Open https://example.com/" + id28 + " now", "Open [link] now"},
        {"Token " + id28 + " here", "Token [private] here"},
        {"Token " + id27 + " here", "Token " + id27 + " here"},
        // A word boundary never falls between a space and a slash, so a leading slash stays.
        {"Path /usr/local/share/some-long_path/x ok", "Path /[private] ok"},
        {"tabs\tand   runs\u00a0of space", "tabs and runs of space"},
        {line88, line88},
        {line200, line88 + "\u2026"},
        {repeated("\U0001F44D\U0001F3FD", 90), repeated("\U0001F44D\U0001F3FD", 88) + "\u2026"},
        {"first\u2028second", "first"},
        {"\u0085first\u2029second", "first"},
        {"first\vsecond", "first"},
        {"\u3000 wide space \u3000", "wide space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        const auto label = AgentHookCommand::shortTaskLabel(c.prompt);
        EXPECT_EQ(label, c.expected);
        if (label) {
            EXPECT_LE(text::graphemeCount(*label), 89u);
        }
    }
}

// A crafted process tree for the ancestor walk and the whole command.
struct FakeSystem {
    std::int32_t parent = 1000;
    std::map<std::int32_t, AgentHookProcess> processes;
    std::map<std::int32_t, std::vector<std::string>> arguments;
    std::vector<AgentSignalUserInfo> posts;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromUnix(1'750'000'000.5));

    // A chain of `depth` processes above the hook, pids 1000, 1001, ..., the last one running `top`.
    void chain(int depth, const std::string& top, const std::string& topCwd = "/home/u/proj") {
        for (int i = 0; i < depth; ++i) {
            AgentHookProcess p;
            p.pid = 1000 + i;
            p.ppid = 1000 + i + 1;
            p.startMicros = 5'000'000 + static_cast<std::uint64_t>(i);
            p.name = "sh";
            p.path = "/usr/bin/dash";
            p.cwd = "/tmp";
            processes[p.pid] = p;
        }
        auto& agent = processes[1000 + depth - 1];
        agent.path = top;
        agent.name = top.substr(top.rfind('/') + 1);
        agent.cwd = topCwd;
    }

    AgentHookCommand::System system() {
        AgentHookCommand::System s;
        s.parentPid = [this] { return parent; };
        s.readProcess = [this](std::int32_t pid) -> std::optional<AgentHookProcess> {
            const auto it = processes.find(pid);
            if (it == processes.end()) return std::nullopt;
            return it->second;
        };
        s.readArguments = [this](std::int32_t pid) {
            const auto it = arguments.find(pid);
            return it == arguments.end() ? std::vector<std::string>{} : it->second;
        };
        s.clock = clock;
        s.post = [this](const AgentSignalUserInfo& info) { posts.push_back(info); };
        return s;
    }
};

TEST(AgentHookAncestors, FindsTheNearestAgentWithinThirtyTwoProcesses) {
    {
        FakeSystem fake;
        fake.chain(32, "/opt/bin/codex");
        auto system = fake.system();
        const auto agent = AgentHookCommand::findAgent("Codex", system);
        ASSERT_TRUE(agent);
        EXPECT_EQ(agent->pid, 1031);
    }
    {
        FakeSystem fake;
        fake.chain(33, "/opt/bin/codex");
        EXPECT_FALSE(AgentHookCommand::findAgent("Codex", fake.system()));
    }
    {
        // An agent inside another agent of the same kind reports the nearer one.
        FakeSystem fake;
        fake.chain(6, "/opt/bin/claude");
        fake.processes[1002].path = "/home/u/.local/bin/claude";
        EXPECT_EQ(AgentHookCommand::findAgent("Claude", fake.system())->pid, 1002);
        // Another kind in between is passed through.
        EXPECT_FALSE(AgentHookCommand::findAgent("Codex", fake.system()));
    }
    {
        // The walk stops at pid 1 and at a process it cannot read.
        FakeSystem fake;
        fake.chain(4, "/opt/bin/codex");
        fake.processes[1001].ppid = 1;
        EXPECT_FALSE(AgentHookCommand::findAgent("Codex", fake.system()));
        fake.processes[1001].ppid = 1002;
        fake.processes.erase(1002);
        EXPECT_FALSE(AgentHookCommand::findAgent("Codex", fake.system()));
    }
    {
        // The short process name counts when the executable does not name the agent.
        FakeSystem fake;
        fake.chain(3, "/usr/bin/node");
        fake.processes[1002].name = "gemini";
        EXPECT_EQ(AgentHookCommand::findAgent("Gemini CLI", fake.system())->pid, 1002);
    }
}

// Gemini CLI as npm installs it: "node <prefix>/bin/gemini" relaunches itself as
// "node --max-old-space-size=N <prefix>/bin/gemini", which runs each hook through "bash -c".
FakeSystem geminiTree() {
    FakeSystem fake;
    fake.chain(4, "/usr/bin/node", "/home/u/proj");
    fake.processes[1000].path = "/usr/bin/bash"; // bash -c "pulsevorix --agent-hook 'Gemini CLI'"
    fake.processes[1000].name = "bash";
    for (std::int32_t pid : {1001, 1002}) {
        fake.processes[pid].path = "/usr/bin/node";
        fake.processes[pid].name = "node";
    }
    fake.processes[1003].path = "/usr/bin/bash"; // the user's shell
    fake.processes[1003].name = "bash";
    fake.arguments[1001] = {"/usr/bin/node", "--max-old-space-size=12051", "/usr/local/bin/gemini"};
    fake.arguments[1002] = {"node", "/usr/local/bin/gemini"};
    return fake;
}

TEST(AgentHookAncestors, AnInterpreterCountsByTheScriptItRuns) {
    {
        // The relaunched process is the nearest: it is the agent.
        FakeSystem fake = geminiTree();
        const auto agent = AgentHookCommand::findAgent("Gemini CLI", fake.system());
        ASSERT_TRUE(agent);
        EXPECT_EQ(agent->pid, 1001);
    }
    {
        // Without the relaunch (GEMINI_CLI_NO_RELAUNCH), the one node process.
        FakeSystem fake = geminiTree();
        fake.processes[1000].ppid = 1002;
        EXPECT_EQ(AgentHookCommand::findAgent("Gemini CLI", fake.system())->pid, 1002);
    }
    {
        // A node process running something else is passed through, and the script names only its agent.
        FakeSystem fake = geminiTree();
        fake.arguments[1001] = {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js"};
        fake.arguments[1002] = {"node", "/srv/tools/build.js"};
        EXPECT_FALSE(AgentHookCommand::findAgent("Gemini CLI", fake.system()));
        fake.arguments[1002] = {"node", "/usr/local/bin/gemini"};
        EXPECT_FALSE(AgentHookCommand::findAgent("Claude", fake.system()));
        EXPECT_EQ(AgentHookCommand::findAgent("Gemini CLI", fake.system())->pid, 1002);
    }
    {
        // Unreadable arguments leave the interpreter unmatched; an agent named by its executable is found
        // before any argument is read.
        FakeSystem fake = geminiTree();
        fake.arguments.clear();
        EXPECT_FALSE(AgentHookCommand::findAgent("Gemini CLI", fake.system()));
        FakeSystem codex;
        codex.chain(3, "/opt/bin/codex");
        auto system = codex.system();
        system.readArguments = [](std::int32_t) -> std::vector<std::string> {
            ADD_FAILURE() << "arguments read for a process that is no interpreter";
            return {};
        };
        EXPECT_EQ(AgentHookCommand::findAgent("Codex", system)->pid, 1002);
    }
}

// An in-memory file for standard input or output.
struct MemoryFile {
    int fd = ::memfd_create("agent-hook-test", MFD_CLOEXEC);
    explicit MemoryFile(std::string_view bytes = {}) {
        std::size_t done = 0;
        while (done < bytes.size())
            done += static_cast<std::size_t>(::write(fd, bytes.data() + done, bytes.size() - done));
        ::lseek(fd, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(fd); }
    off_t position() const { return ::lseek(fd, 0, SEEK_CUR); }
    std::string contents() const {
        std::string out(4096, '\0');
        const ssize_t n = ::pread(fd, out.data(), out.size(), 0);
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return out;
    }
};

struct RunResult {
    std::vector<AgentSignalUserInfo> posts;
    std::string output;
    off_t inputRead = 0;
};

RunResult runHook(FakeSystem& fake, std::vector<std::string_view> arguments, std::string_view input) {
    MemoryFile in(input), out;
    AgentHookCommand::run(arguments, in.fd, out.fd, fake.system());
    return {fake.posts, out.contents(), in.position()};
}

std::string textValue(const AgentSignalUserInfo& info, std::string_view key) {
    const auto* v = info.find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "<absent>";
}

TEST(AgentHookRun, PostsOneMessageNamingTheAgent) {
    FakeSystem fake;
    fake.chain(3, "/opt/bin/claude", "/home/u/proj");
    const auto r = runHook(fake, {"--agent-hook", "claude"},
                           R"({"hook_event_name": "UserPromptSubmit", "session_id": "s-1",
                               "prompt": "Refactor the parser\nand more"})");
    ASSERT_EQ(r.posts.size(), 1u);
    const auto& info = r.posts[0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : info.entries())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"pid", "started", "provider", "event", "timestamp",
                                              "sessionKey", "workspace", "taskLabel"}));
    EXPECT_EQ(std::get<std::int32_t>(*info.find("pid")), 1002);
    EXPECT_EQ(std::get<std::uint64_t>(*info.find("started")), 5'000'002u);
    EXPECT_EQ(textValue(info, "provider"), "Claude");
    EXPECT_EQ(textValue(info, "event"), "UserPromptSubmit");
    EXPECT_EQ(std::get<double>(*info.find("timestamp")), fake.clock->now().unixSeconds());
    EXPECT_EQ(textValue(info, "sessionKey"), *AgentSessionKey::make("s-1"));
    EXPECT_EQ(textValue(info, "workspace"), "proj");
    EXPECT_EQ(textValue(info, "taskLabel"), "Refactor the parser");
    EXPECT_EQ(r.output, "");

    // What the hook sends, the application accepts whole.
    const auto signal = AgentWallSignal::fromUserInfo(&info, fake.clock->now().unixSeconds() + 1);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->process(), (ProcessIdentity{1002, 5'000'002}));
    EXPECT_EQ(signal->taskLabel, "Refactor the parser");
}

// Payloads shaped like Gemini CLI's own: each carries session_id, transcript_path, cwd, hook_event_name and
// timestamp, plus the fields of its event.
TEST(AgentHookRun, GeminiEventsReachTheRelaunchedAgent) {
    const std::string base = R"("session_id": "2d4c3f7e-5b0a-4c1e-9a47-0f3c2b8e6d11",
        "transcript_path": "/home/u/.gemini/tmp/5f1c/chats/session-2025-10-01T09-12-2d4c3f7e.json",
        "cwd": "/home/u/api", "timestamp": "2025-10-01T09:12:44.512Z")";
    struct Case {
        std::string payload;
        std::string event, taskLabel;
    };
    const Case cases[] = {
        {R"({"hook_event_name": "BeforeAgent", "prompt": "Fix the flaky upload test\nthen run it", )" +
             base + "}",
         "UserPromptSubmit", "Fix the flaky upload test"},
        {R"({"hook_event_name": "AfterAgent", "prompt": "Fix it", "prompt_response": "Done.",
             "stop_hook_active": false, )" +
             base + "}",
         "Stop", "<absent>"},
        {R"({"hook_event_name": "BeforeTool", "tool_name": "run_shell_command",
             "tool_input": {"command": "npm test"}, )" +
             base + "}",
         "PreToolUse", "<absent>"},
        {R"({"hook_event_name": "Notification", "notification_type": "ToolPermission",
             "message": "Tool run_shell_command requires editing", "details": {"type": "exec"}, )" +
             base + "}",
         "PermissionRequest", "<absent>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        FakeSystem fake = geminiTree();
        const auto r = runHook(fake, {"--agent-hook", "Gemini CLI"}, c.payload);
        ASSERT_EQ(r.posts.size(), 1u);
        EXPECT_EQ(std::get<std::int32_t>(*r.posts[0].find("pid")), 1001);
        EXPECT_EQ(textValue(r.posts[0], "provider"), "Gemini CLI");
        EXPECT_EQ(textValue(r.posts[0], "event"), c.event);
        EXPECT_EQ(textValue(r.posts[0], "workspace"), "api");
        EXPECT_EQ(textValue(r.posts[0], "sessionKey"),
                  *AgentSessionKey::make("2d4c3f7e-5b0a-4c1e-9a47-0f3c2b8e6d11"));
        EXPECT_EQ(textValue(r.posts[0], "taskLabel"), c.taskLabel);
        EXPECT_EQ(r.output, "");
    }
    FakeSystem fake = geminiTree();
    EXPECT_TRUE(
        runHook(fake, {"--agent-hook", "Gemini CLI"}, R"({"hook_event_name": "BeforeModel", )" + base + "}")
            .posts.empty());
}

TEST(AgentHookRun, EndsSilentlyOnEveryBadRoad) {
    struct Case {
        const char* name;
        std::vector<std::string_view> arguments;
        std::string input;
        bool readsInput;
    };
    const std::string stop = R"({"hook_event_name": "Stop"})";
    const std::vector<Case> cases = {
        {"no agent name", {"--agent-hook"}, stop, false},
        {"a fourth argument", {"--agent-hook", "codex", "extra"}, stop, false},
        {"not the hook flag", {"--agent-hooks", "codex"}, stop, false},
        {"part of a name", {"--agent-hook", "Cursor"}, stop, false},
        {"array payload", {"--agent-hook", "codex"}, R"([{"hook_event_name": "Stop"}])", true},
        {"number payload", {"--agent-hook", "codex"}, "42", true},
        {"not JSON", {"--agent-hook", "codex"}, "Stop", true},
        {"empty input", {"--agent-hook", "codex"}, "", true},
        {"unmapped event", {"--agent-hook", "codex"}, R"({"hook_event_name": "RateLimit"})", true},
        {"unknown event", {"--agent-hook", "codex"}, R"({"hook_event_name": "Sleep"})", true},
        {"event not a string", {"--agent-hook", "codex"}, R"({"hook_event_name": ["Stop"]})", true},
        {"cut payload",
         {"--agent-hook", "codex"},
         R"({"hook_event_name": "Stop", "pad": ")" + std::string(300'000, 'p') + "\"}",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        fake.chain(2, "/opt/bin/codex");
        const auto r = runHook(fake, c.arguments, c.input);
        EXPECT_TRUE(r.posts.empty());
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.inputRead,
                  c.readsInput ? static_cast<off_t>(std::min(c.input.size(), AgentHookCommand::inputLimit))
                               : 0);
    }
}

TEST(AgentHookRun, ReadsAPayloadOfExactlyTheLimit) {
    FakeSystem fake;
    fake.chain(2, "/opt/bin/codex");
    std::string input = R"({"hook_event_name": "PreToolUse"})";
    input += std::string(AgentHookCommand::inputLimit - input.size(), ' ');
    const auto r = runHook(fake, {"--agent-hook", "codex"}, input);
    EXPECT_EQ(r.posts.size(), 1u);
}

TEST(AgentHookRun, RepliesToCodexStopOnly) {
    struct Case {
        const char* agent;
        const char* payload;
        bool agentPresent;
        std::size_t posts;
        std::string output;
    };
    const Case cases[] = {
        {"codex", R"({"hook_event_name": "Stop"})", true, 1, "{}"},
        {"CODEX", R"({"hook_event_name": "Stop"})", false, 0, "{}"},
        {"codex", R"({"hook_event_name": "Notification", "notification_type": "idle_prompt"})", true, 1, ""},
        {"codex", R"({"hook_event_name": "Notification", "notification_type": "other"})", true, 0, ""},
        {"claude", R"({"hook_event_name": "Stop"})", true, 1, ""},
        {"codex", R"({"hook_event_name": "PreToolUse"})", true, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.agent) + " " + c.payload);
        FakeSystem fake;
        fake.chain(2, c.agentPresent ? std::string("/opt/bin/") + c.agent : "/usr/bin/bash");
        const auto r = runHook(fake, {"--agent-hook", c.agent}, c.payload);
        EXPECT_EQ(r.posts.size(), c.posts);
        EXPECT_EQ(r.output, c.output);
    }
}

TEST(AgentHookRun, OptionalFieldsFollowThePayload) {
    struct Case {
        const char* name;
        const char* payload;
        std::string sessionKey, workspace, taskLabel;
    };
    const Case cases[] = {
        {"empty session id", R"({"hook_event_name": "PreToolUse", "session_id": ""})", "<absent>", "proj",
         "<absent>"},
        {"numeric session id", R"({"hook_event_name": "PreToolUse", "session_id": 12})", "<absent>", "proj",
         "<absent>"},
        {"cwd of the payload wins", R"({"hook_event_name": "PreToolUse", "cwd": "/w/api"})", "<absent>",
         "api", "<absent>"},
        {"cwd root", R"({"hook_event_name": "PreToolUse", "cwd": "/"})", "<absent>", "<absent>", "<absent>"},
        {"cwd not a string falls back", R"({"hook_event_name": "PreToolUse", "cwd": 5})", "<absent>", "proj",
         "<absent>"},
        {"prompt of another event", R"({"hook_event_name": "PreToolUse", "prompt": "Do it"})", "<absent>",
         "proj", "<absent>"},
        {"prompt without a label", R"({"hook_event_name": "UserPromptSubmit", "prompt": "  "})", "<absent>",
         "proj", "<absent>"},
        {"prompt not a string", R"({"hook_event_name": "UserPromptSubmit", "prompt": {"text": "x"}})",
         "<absent>", "proj", "<absent>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        fake.chain(2, "/opt/bin/opencode", "/home/u/proj");
        const auto r = runHook(fake, {"--agent-hook", "opencode"}, c.payload);
        ASSERT_EQ(r.posts.size(), 1u);
        EXPECT_EQ(textValue(r.posts[0], "sessionKey"), c.sessionKey);
        EXPECT_EQ(textValue(r.posts[0], "workspace"), c.workspace);
        EXPECT_EQ(textValue(r.posts[0], "taskLabel"), c.taskLabel);
    }
}

// An agent that leaves its end of the pipe open: the hook must not wait for the end of input. The write end
// stays open until the run has returned.
TEST(AgentHookRun, APipeLeftOpenEndsTheReadOnceTheEventIsWholeOrTheWaitIsOver) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces; // written one after another, a little apart
        std::size_t posts;
    };
    const std::vector<Case> cases = {
        {"whole event", {R"({"hook_event_name": "PreToolUse", "cwd": "/w/a}b"})"}, 1},
        {"event in pieces",
         {R"({"hook_event_name": "Pre)", R"(ToolUse", "nested": {"x": [1, "]}"]})", "}\n"},
         1},
        {"event never finished", {R"({"hook_event_name": "PreToolUse")"}, 0},
        {"something after the event", {R"({"hook_event_name": "PreToolUse"} {"x": 1})"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        std::thread writer([&] {
            for (const auto& piece : c.pieces) {
                ASSERT_EQ(::write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
        FakeSystem fake;
        fake.chain(2, "/opt/bin/codex");
        MemoryFile out;
        const std::vector<std::string_view> arguments{"--agent-hook", "codex"};
        AgentHookCommand::run(arguments, fds[0], out.fd, fake.system());
        writer.join();
        ::close(fds[1]);
        ::close(fds[0]);
        EXPECT_EQ(fake.posts.size(), c.posts);
    }
}

} // namespace
} // namespace pv
