// The built executable run the way an agent runs its hook: an agent process (a copy of the shell, named
// like the agent, since the kernel names a process by its real executable) starts a shell that runs
// "pulsevorix --agent-hook <name>" with the event on standard input. A listener on a private session bus
// checks what arrives.

#include "agents/agent_hook_setup.hpp"
#include "agents/agent_session_key.hpp"
#include "agents/agent_hook_command.hpp"
#include "agents/agent_wall_signal.hpp"
#include "common/json.hpp"
#include "command_run.hpp"
#include "private_session_bus.hpp"
#include "temp_folder.hpp"

#include <pv_process.h>
#include <unicode/utypes.h>
#include <unicode/uvernum.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

namespace pv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct HookOutcome {
    std::string output;
    std::string errors;
    int status = -1;       // the hook's exit status as its shell saw it
    ProcessIdentity agent; // the agent process's own identity, read while it waited
};

class AgentHookEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus_ = new test::PrivateSessionBus(); }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(bus_->running()) << "dbus-daemon could not be started";
        fs::create_directories(dir_ / "proj");
        for (const char* agent : {"codex", "claude"}) {
            fs::copy_file("/bin/dash", dir_ / agent);
            fs::permissions(dir_ / agent, fs::perms::owner_all);
        }
        listener_ = std::make_unique<test::AgentSignalListener>(*bus_);
        ASSERT_TRUE(listener_->ready());
    }

    void TearDown() override { listener_.reset(); }

    // Runs the hook as the child of a shell started by the agent executable `agent` (working in "proj"),
    // with `arguments` after the program path and `input` on standard input.
    HookOutcome runAsAgent(const std::string& agent, const std::vector<std::string>& arguments,
                           std::string_view input, const std::vector<std::string>& environment = {}) {
        std::string hookCommand = "\"$0\"";
        for (std::size_t i = 0; i < arguments.size(); ++i)
            hookCommand += " \"$" + std::to_string(i + 1) + "\"";
        std::vector<std::string> extra{PV_PULSEVORIX_EXECUTABLE};
        extra.insert(extra.end(), arguments.begin(), arguments.end());
        return runUnderAgent(agent, "'" + hookCommand + "' \"$@\"", extra, input, environment);
    }

    // Runs `command` as a user's hook setting gives it: a shell started by the agent executable runs it.
    HookOutcome runCommandAsAgent(const std::string& agent, const std::string& command, std::string_view input) {
        return runUnderAgent(agent, "\"$1\"", {command}, input, {});
    }

    // The agent runs "/bin/sh -c <script>" with the files on standard input, output and error; `script` is
    // shell text of the agent's own command line, in which "$1", "$2", ... are `extra`.
    HookOutcome runUnderAgent(const std::string& agent, const std::string& script, const std::vector<std::string>& extra,
                              std::string_view input, const std::vector<std::string>& environment) {
        writeFile(dir_ / "in", input);
        // The agent waits for a line on its standard input, so its identity can be read while it lives;
        // the trailing commands keep both shells from replacing themselves with their last command.
        const std::string outer = "read go; f1=$1; f2=$2; f3=$3; f4=$4; shift 4; /bin/sh -c " + script +
                                  " < \"$f1\" > \"$f2\" 2> \"$f3\"; echo $? > \"$f4\"; :";
        std::vector<std::string> argv{agent,
                                      "-c",
                                      outer,
                                      "agent",
                                      (dir_ / "in").string(),
                                      (dir_ / "out").string(),
                                      (dir_ / "err").string(),
                                      (dir_ / "status").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());

        std::vector<std::string> env = environment;
        if (env.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
        env.push_back("PATH=/usr/bin:/bin");
        // Sanitizer settings reach the hook, so a sanitizer build checks it too.
        for (const char* name : {"HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);

        int go[2];
        EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
        const pid_t pid = spawn(dir_ / agent, argv, env, dir_ / "proj", go[0]);
        ::close(go[0]);
        HookOutcome outcome;
        PVProcessInfo info{};
        EXPECT_EQ(pv_process(pid, &info), 1);
        outcome.agent = ProcessIdentity{pid, info.startMicros};
        EXPECT_EQ(::write(go[1], "go\n", 3), 3);
        ::close(go[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        outcome.output = readFile(dir_ / "out");
        outcome.errors = readFile(dir_ / "err");
        const std::string code = readFile(dir_ / "status");
        outcome.status = code.empty() ? -1 : std::atoi(code.c_str());
        return outcome;
    }

    static pid_t spawn(const fs::path& program, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env, const fs::path& cwd, int input) {
        std::vector<char*> args, envp;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        pid_t pid = -1;
        const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(r, 0);
        return pid;
    }

    // The hook gives the bus one second to take its signal and then lets the agent go on without it, as it
    // must; on a machine loaded past that the signal is lost. A run that should reach the bus is tried again,
    // at most twice, and the run returned is the one whose signal arrived, so only a hook that never
    // delivers fails.
    HookOutcome delivered(const std::function<HookOutcome()>& run) {
        HookOutcome outcome;
        for (int attempt = 0; attempt < 3; ++attempt) {
            outcome = run();
            if (!listener_->waitFor(1, 5s).empty()) break;
        }
        return outcome;
    }

    // Every message that arrived, after waiting for `expected` of them and a little longer for strays.
    std::vector<std::optional<AgentSignalUserInfo>> received(std::size_t expected) {
        listener_->waitFor(expected, 5s);
        return listener_->waitFor(expected + 1, 300ms);
    }

    static test::PrivateSessionBus* bus_;
    const test::TempFolder temp_{"pv-agent-hook"};
    const fs::path dir_ = temp_.path();
    std::unique_ptr<test::AgentSignalListener> listener_;
};

test::PrivateSessionBus* AgentHookEndToEnd::bus_ = nullptr;

TEST_F(AgentHookEndToEnd, CodexStopReachesTheBusAndIsAnswered) {
    const auto outcome = delivered([&] {
        return runAsAgent("codex", {"--agent-hook", "codex"},
                          R"({"hook_event_name": "Stop", "session_id": "thread-7"})");
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "{}");
    EXPECT_EQ(outcome.errors, "");

    const auto messages = received(1);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(messages[0]);
    // Sent with the wire types the reader expects.
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(*messages[0]->find("pid")));
    EXPECT_TRUE(std::holds_alternative<std::uint64_t>(*messages[0]->find("started")));
    EXPECT_TRUE(std::holds_alternative<double>(*messages[0]->find("timestamp")));
    const auto signal = AgentWallSignal::fromUserInfo(&*messages[0]);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->process(), outcome.agent);
    EXPECT_EQ(signal->provider(), "Codex");
    EXPECT_EQ(signal->event(), "Stop");
    EXPECT_EQ(signal->workspace, "proj");
    EXPECT_EQ(signal->sessionKey, AgentSessionKey::make("thread-7"));
    EXPECT_FALSE(signal->taskLabel);
}

// The executable reads user-perceived characters with ICU's data from the system's shared library: a long
// prompt of accented letters, each a letter and a combining accent, is cut between two whole characters.
TEST_F(AgentHookEndToEnd, ALongPromptIsCutBetweenWholeCharacters) {
    std::string accents;
    for (int i = 0; i < 100; ++i)
        accents += "e\u0301";
    const auto outcome = delivered([&] {
        return runAsAgent("claude", {"--agent-hook", "Claude"},
                          R"({"hook_event_name": "UserPromptSubmit", "cwd": "/tmp", "prompt": ")" + accents +
                              R"("})");
    });
    EXPECT_EQ(outcome.status, 0);
    const auto messages = received(1);
    ASSERT_EQ(messages.size(), 1u);
    const auto signal = AgentWallSignal::fromUserInfo(messages[0] ? &*messages[0] : nullptr);
    ASSERT_TRUE(signal);
    std::string expected;
    for (std::size_t i = 0; i < AgentHookCommand::taskLabelLength; ++i)
        expected += "e\xCC\x81";
    EXPECT_EQ(signal->taskLabel, expected + "\xE2\x80\xA6");
}

// ICU's data library found first holds another ICU version's data (a copy of this one's with its items
// renamed): the executable refuses it and reads text by code point, so a long prompt of two-byte letters is
// still cut between whole letters and the signal is sent; the hook says nothing of it, every other road
// says it once on standard error.
TEST_F(AgentHookEndToEnd, ICUDataOfAnotherVersionIsRefusedAndTextIsCutByCodePoint) {
    void* library = ::dlopen("libicudata.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    link_map* map = nullptr;
    ASSERT_EQ(::dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
    std::string data = readFile(map->l_name);
    ::dlclose(library);
    const std::string ours = U_ICUDATA_NAME "/";
    const std::string other = "icudt" + std::to_string(U_ICU_VERSION_MAJOR_NUM - 1) + U_ICUDATA_TYPE_LETTER "/";
    std::size_t renamed = 0;
    for (auto at = data.find(ours); at != std::string::npos; at = data.find(ours, at + ours.size()), ++renamed)
        data.replace(at, ours.size(), other);
    ASSERT_GT(renamed, 100u);
    const fs::path libraries = dir_ / "lib";
    fs::create_directories(libraries);
    writeFile(libraries / ("libicudata.so." U_ICU_VERSION_SHORT), data);
    const std::string libraryPath = "LD_LIBRARY_PATH=" + libraries.string();

    std::string letters;
    for (int i = 0; i < 100; ++i)
        letters += "\u00e9";
    const auto outcome = delivered([&] {
        return runAsAgent("claude", {"--agent-hook", "Claude"},
                          R"({"hook_event_name": "UserPromptSubmit", "cwd": "/tmp", "prompt": ")" + letters +
                              R"("})",
                          {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address(), libraryPath});
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");
    const auto messages = received(1);
    ASSERT_EQ(messages.size(), 1u);
    const auto signal = AgentWallSignal::fromUserInfo(messages[0] ? &*messages[0] : nullptr);
    ASSERT_TRUE(signal);
    std::string expected;
    for (std::size_t i = 0; i < AgentHookCommand::taskLabelLength; ++i)
        expected += "\u00e9";
    EXPECT_EQ(signal->taskLabel, expected + "\u2026");

#ifdef PV_EXECUTABLE_HANDS_OVER_ICU_DATA
    const char* before = std::getenv("LD_LIBRARY_PATH");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
    const auto version = test::runCommand(PV_PULSEVORIX_EXECUTABLE, {"--version"});
    if (kept) ::setenv("LD_LIBRARY_PATH", kept->c_str(), 1);
    else ::unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(version.status, 0);
    EXPECT_FALSE(version.out.empty());
    EXPECT_EQ(version.err, "PulseVorix: ICU data unavailable (libicudata.so." U_ICU_VERSION_SHORT
                           " holds data of another ICU version); text is handled by code point\n");
#endif
}

TEST_F(AgentHookEndToEnd, ClaudePromptCarriesAMaskedLabelAndNoReply) {
    const auto outcome = delivered([&] {
        return runAsAgent(
            "claude", {"--agent-hook", "Claude"},
            R"({"hook_event_name": "UserPromptSubmit", "cwd": "/home/someone/api/", "prompt": "Deploy with key sk_live_0123456789abcdefghijklmnop please"})");
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");

    const auto messages = received(1);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(messages[0]);
    const auto signal = AgentWallSignal::fromUserInfo(&*messages[0]);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->process(), outcome.agent);
    EXPECT_EQ(signal->provider(), "Claude");
    EXPECT_EQ(signal->event(), "UserPromptSubmit");
    EXPECT_EQ(signal->workspace, "api");
    EXPECT_EQ(signal->taskLabel, "Deploy with key [private] please");
    EXPECT_FALSE(signal->sessionKey);
}

TEST_F(AgentHookEndToEnd, TheClaudeSettingTheSetUpSheetShowsRunsTheHookAndReachesTheBus) {
    // The command exactly as the user pastes it: taken from the sheet's JSON, run by the agent's shell.
    const Json hooks = json::parse(*AgentHookSetup::configuration(PV_PULSEVORIX_EXECUTABLE, "Claude")).at("hooks");
    const std::string command = hooks.at("StopFailure").at(0).at("hooks").at(0).at("command").get<std::string>();
    const auto outcome =
        delivered([&] { return runCommandAsAgent("claude", command, R"({"hook_event_name": "StopFailure"})"); });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");

    const auto messages = received(1);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(messages[0]);
    const auto signal = AgentWallSignal::fromUserInfo(&*messages[0]);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->process(), outcome.agent);
    EXPECT_EQ(signal->provider(), "Claude");
    EXPECT_EQ(signal->event(), "StopFailure");
    EXPECT_EQ(signal->workspace, "proj");
}

TEST_F(AgentHookEndToEnd, MappedNotificationIsSentWithoutReply) {
    const auto outcome = delivered([&] {
        return runAsAgent("codex", {"--agent-hook", "CODEX"},
                          R"({"hook_event_name": "Notification", "notification_type": "idle_prompt"})");
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");
    const auto messages = received(1);
    ASSERT_EQ(messages.size(), 1u);
    const auto signal = AgentWallSignal::fromUserInfo(messages[0] ? &*messages[0] : nullptr);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->event(), "Stop");
    EXPECT_EQ(signal->process(), outcome.agent);
}

// Gemini CLI's real process shape: "node <prefix>/bin/gemini" relaunches itself as
// "node --max-old-space-size=N <prefix>/bin/gemini", which runs the hook through "bash -c" with the event on
// standard input. Here a small script named gemini does the same under this machine's node.
TEST_F(AgentHookEndToEnd, GeminiUnderNodeIsFoundByItsScript) {
    const std::string node = test::installedNode();
    if (node.empty()) GTEST_SKIP() << "node is not installed";

    fs::create_directories(dir_ / "bin");
    writeFile(dir_ / "bin" / "gemini", R"JS(const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const [hook, input, output, errors, status, pidFile] = process.argv.slice(2);
if (!process.execArgv.some((a) => a.startsWith("--max-old-space-size="))) {
  const r = spawnSync(process.execPath, ["--max-old-space-size=96", __filename, ...process.argv.slice(2)],
                      { stdio: "inherit" });
  process.exit(r.status ?? 1);
}
fs.writeFileSync(pidFile, String(process.pid));
spawnSync("/bin/bash", ["-c", '"$0" --agent-hook "Gemini CLI" < "$1" > "$2" 2> "$3"; echo $? > "$4"',
                        hook, input, output, errors, status], { stdio: "ignore" });
)JS");
    writeFile(dir_ / "in",
              R"({"session_id": "2d4c3f7e-5b0a-4c1e-9a47-0f3c2b8e6d11", "transcript_path": ")" +
                  (dir_ / "chats" / "session.json").string() + R"(", "cwd": ")" + (dir_ / "proj").string() +
                  R"(", "hook_event_name": "BeforeAgent", "timestamp": "2025-10-01T09:12:44.512Z",
                  "prompt": "Make the upload retry\nafter a timeout"})");

    std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + bus_->address(), "PATH=/usr/bin:/bin"};
    for (const char* name : {"HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    int idle[2];
    ASSERT_EQ(::pipe2(idle, O_CLOEXEC), 0);
    const pid_t outer = spawn(node,
                              {"node", (dir_ / "bin" / "gemini").string(), PV_PULSEVORIX_EXECUTABLE,
                               (dir_ / "in").string(), (dir_ / "out").string(), (dir_ / "err").string(),
                               (dir_ / "status").string(), (dir_ / "agent-pid").string()},
                              env, dir_ / "proj", idle[0]);
    ::close(idle[0]);
    ::close(idle[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(outer, &status, 0), outer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(dir_ / "status"), "0\n");
    EXPECT_EQ(readFile(dir_ / "out"), "");
    EXPECT_EQ(readFile(dir_ / "err"), "");

    const auto messages = received(1);
    ASSERT_EQ(messages.size(), 1u);
    const auto signal = AgentWallSignal::fromUserInfo(messages[0] ? &*messages[0] : nullptr);
    ASSERT_TRUE(signal);
    // The relaunched process, the nearer of the two.
    EXPECT_EQ(signal->process().pid, std::atoi(readFile(dir_ / "agent-pid").c_str()));
    EXPECT_NE(signal->process().pid, outer);
    EXPECT_EQ(signal->provider(), "Gemini CLI");
    EXPECT_EQ(signal->event(), "UserPromptSubmit");
    EXPECT_EQ(signal->workspace, "proj");
    EXPECT_EQ(signal->taskLabel, "Make the upload retry");
    EXPECT_EQ(signal->sessionKey, AgentSessionKey::make("2d4c3f7e-5b0a-4c1e-9a47-0f3c2b8e6d11"));
}

TEST_F(AgentHookEndToEnd, CodexStopWithoutACodexAncestorIsAnsweredButNotSent) {
    const auto outcome = runAsAgent("claude", {"--agent-hook", "codex"}, R"({"hook_event_name": "Stop"})");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "{}");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_TRUE(received(0).empty());
}

TEST_F(AgentHookEndToEnd, BadRoadsEndSilentlyWithStatusZero) {
    const std::string stop = R"({"hook_event_name": "Stop"})";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"no agent name", {"--agent-hook"}, stop},
        {"extra argument", {"--agent-hook", "codex", "more"}, stop},
        {"unknown agent", {"--agent-hook", "Cursor"}, stop},
        {"not JSON", {"--agent-hook", "codex"}, "Stop\n"},
        {"invalid UTF-8", {"--agent-hook", "codex"}, "{\"hook_event_name\": \"St\xff\"}"},
        {"array", {"--agent-hook", "codex"}, "[" + stop + "]"},
        {"deep nesting", {"--agent-hook", "codex"}, std::string(200'000, '[') + std::string(60'000, ']')},
        {"oversized",
         {"--agent-hook", "codex"},
         R"({"hook_event_name": "Stop", "p": ")" + std::string(300'000, 'x') + "\"}"},
        {"raw RateLimit", {"--agent-hook", "codex"}, R"({"hook_event_name": "RateLimit"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runAsAgent("codex", c.arguments, c.input);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.errors, "");
    }
    EXPECT_TRUE(received(0).empty());
}

TEST_F(AgentHookEndToEnd, WithoutASessionBusTheHookStillEndsQuietly) {
    for (const std::string address : {"unix:path=/nonexistent/bus", "not an address"}) {
        SCOPED_TRACE(address);
        const auto outcome = runAsAgent("codex", {"--agent-hook", "codex"}, R"({"hook_event_name": "Stop"})",
                                        {"DBUS_SESSION_BUS_ADDRESS=" + address});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, "{}");
        EXPECT_EQ(outcome.errors, "");
    }
    EXPECT_TRUE(received(0).empty());
}

TEST_F(AgentHookEndToEnd, ABusThatNeverAnswersCannotHoldTheAgent) {
    // A socket that takes connections but never speaks: the post gives up after its time limit.
    const fs::path socketPath = dir_ / "silent-bus";
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 8), 0);

    const auto start = std::chrono::steady_clock::now();
    const auto outcome = runAsAgent("codex", {"--agent-hook", "codex"}, R"({"hook_event_name": "Stop"})",
                                    {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + socketPath.string()});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::close(server);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "{}");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_LT(elapsed, 5s);
}

TEST_F(AgentHookEndToEnd, AClosedReplyPipeDoesNotChangeTheStatus) {
    int reply[2];
    ASSERT_EQ(::pipe2(reply, O_CLOEXEC), 0);
    ::close(reply[0]);
    writeFile(dir_ / "in", R"({"hook_event_name": "Stop"})");
    const int input = ::open((dir_ / "in").c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char*> argv{const_cast<char*>(PV_PULSEVORIX_EXECUTABLE), const_cast<char*>("--agent-hook"),
                            const_cast<char*>("codex"), nullptr};
    const std::string busVariable = "DBUS_SESSION_BUS_ADDRESS=" + bus_->address();
    std::vector<char*> envp{const_cast<char*>(busVariable.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, reply[1], STDOUT_FILENO);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, PV_PULSEVORIX_EXECUTABLE, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(reply[1]);
    ::close(input);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The reader side: messages that did not come from the hook, with other wire types or broken bodies.
TEST_F(AgentHookEndToEnd, ReaderAcceptsAnyNumberAndDropsBadFields) {
    sd_bus* sender = bus_->connect();
    ASSERT_NE(sender, nullptr);
    const auto& address = AgentWallSignal::busAddress();
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto send = [&](auto append) {
        sd_bus_message* m = nullptr;
        ASSERT_GE(sd_bus_message_new_signal(sender, &m, address.path.c_str(), address.interface.c_str(),
                                            address.member.c_str()),
                  0);
        append(m);
        ASSERT_GE(sd_bus_send(sender, m, nullptr), 0);
        sd_bus_message_unref(m);
    };
    // "pid" as uint64, "started" as int32, "timestamp" as int64, "workspace" as a number, unlisted keys.
    send([&](sd_bus_message* m) {
        ASSERT_GE(sd_bus_message_append(m, "a{sv}", 7, "pid", "t", std::uint64_t{4321}, "started", "i", 99,
                                        "provider", "s", "Gemini CLI", "event", "s", "RateLimit", "timestamp",
                                        "x", static_cast<std::int64_t>(now), "workspace", "u", 5u, "other",
                                        "as", 1, "x"),
                  0);
    });
    // "pid" as a string: no signal.
    send([&](sd_bus_message* m) {
        ASSERT_GE(sd_bus_message_append(m, "a{sv}", 5, "pid", "s", "4321", "started", "t", std::uint64_t{99},
                                        "provider", "s", "Claude", "event", "s", "Stop", "timestamp", "d",
                                        now),
                  0);
    });
    // Not a dictionary at all.
    send([&](sd_bus_message* m) { ASSERT_GE(sd_bus_message_append(m, "s", "hello"), 0); });
    // Texts at the longest a text may be and one byte over: only the first is kept.
    const std::string longest(AgentWallSignal::longestText, 'a'), over(AgentWallSignal::longestText + 1, 'a');
    send([&](sd_bus_message* m) {
        ASSERT_GE(sd_bus_message_append(m, "a{sv}", 2, "provider", "s", longest.c_str(), "event", "s", over.c_str()), 0);
    });
    // More entries than any hook writes: refused whole.
    send([&](sd_bus_message* m) {
        ASSERT_GE(sd_bus_message_open_container(m, 'a', "{sv}"), 0);
        for (std::size_t i = 0; i <= AgentWallSignal::maximumEntries; ++i)
            ASSERT_GE(sd_bus_message_append(m, "{sv}", "provider", "s", "Claude"), 0);
        ASSERT_GE(sd_bus_message_close_container(m), 0);
    });
    sd_bus_flush_close_unref(sender);

    const auto messages = received(5);
    ASSERT_EQ(messages.size(), 5u);
    ASSERT_TRUE(messages[3]);
    EXPECT_EQ(*messages[3]->find("provider"), AgentSignalValue(longest));
    EXPECT_EQ(*messages[3]->find("event"), AgentSignalValue(std::monostate{}));
    EXPECT_FALSE(messages[4]);
    ASSERT_TRUE(messages[0]);
    const auto first = AgentWallSignal::fromUserInfo(&*messages[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->process(), (ProcessIdentity{4321, 99}));
    EXPECT_EQ(first->provider(), "Gemini CLI");
    EXPECT_FALSE(first->workspace);
    EXPECT_FALSE(messages[0]->find("other"));
    ASSERT_TRUE(messages[1]);
    EXPECT_FALSE(AgentWallSignal::fromUserInfo(&*messages[1]));
    EXPECT_FALSE(messages[2]);
}

} // namespace
} // namespace pv
