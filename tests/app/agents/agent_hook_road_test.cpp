// The road a user wires: an agent's hook setting runs the built "pulsevorix --agent-hook <name>", the hook
// posts on the user's session bus, and the running program's live model, made by the program's own factory
// from the environment alone, lists the agent on the Agent sessions page and takes it off when the agent
// reports the end of its session. The session bus is a private dbus-daemon named by
// DBUS_SESSION_BUS_ADDRESS, the stores live in private folders, and every agent is a real process: a copy
// of the shell named like the agent (under a pseudo-terminal for Codex), a node-like program running a
// script at .../bin/gemini, and this machine's node running such a script.

#include "agents/agent_tile_view.hpp"
#include "agents/agent_wall_view.hpp"
#include "live/model/live_view_model.hpp"

#include "command_run.hpp"
#include "offscreen_application.hpp"
#include "private_bus.hpp"
#include "temp_folder.hpp"

#include <pv_process.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pv {
namespace {

namespace fs = std::filesystem;

using test::waitUntil;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path copyOfShell(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file("/bin/dash", path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// The shell side of every stand-in agent: for each event file named on a line of its input, run the hook
// as its own child with that file on standard input ($1 the executable, $2 the agent's name).
constexpr const char* hookLoop = "while read -r event; do \"$1\" --agent-hook \"$2\" < \"$event\" > /dev/null 2>&1; done; :\n";

// A running agent. It reads event file names from its input, which is a pipe, or a pseudo-terminal that is
// its controlling terminal; it ends when the input closes, and is killed with its process group at the end.
class Agent {
public:
    enum class Terminal { none, controlling };

    Agent(const fs::path& program, const std::vector<std::string>& argv, const fs::path& folder, Terminal terminal,
          const std::string& busAddress) {
        std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + busAddress, "PATH=/usr/bin:/bin"};
        // Sanitizer settings reach the hook, so a sanitizer build checks it too.
        for (const char* name : {"HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        std::vector<char*> args, envp;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        fs::create_directories(folder);

        if (terminal == Terminal::controlling) {
            // forkpty makes the child a session leader whose controlling terminal is the new pseudo-terminal.
            // Between fork and exec the child only calls what is safe in a threaded program's child.
            pid_ = ::forkpty(&input_, nullptr, nullptr, nullptr);
            if (pid_ == 0) {
                if (::chdir(folder.c_str()) != 0) ::_exit(126);
                ::execve(program.c_str(), args.data(), envp.data());
                ::_exit(127);
            }
            return;
        }
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // A session of its own: no controlling terminal, whatever this test runs under.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[0]);
        input_ = pipeFds[1];
    }
    ~Agent() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

    // Makes the agent run its hook once with this event.
    void send(const fs::path& event) {
        const std::string line = event.string() + "\n";
        ASSERT_EQ(::write(input_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

class AgentHookRoad : public test::OffscreenApplicationTest {
protected:
    // The environment is set before anything in this process asks for the session bus, so the program's
    // own connection is to the private bus.
    static void SetUpTestSuite() {
        bus_ = new test::PrivateBus();
        folders_ = new test::TempFolder("pv-agent-road");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folders_->path() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folders_->path() / "config").c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete folders_;
        delete bus_;
    }

    void SetUp() override {
        ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon could not be started";
        // The session bus the program connects to is the private one: a name owned there is seen through it.
        auto witness = QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "pv-road-witness");
        ASSERT_TRUE(witness.registerService(QStringLiteral("com.brightfold.pulsevorix.RoadWitness")));
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("com.brightfold.pulsevorix.RoadWitness")));
        QDBusConnection::disconnectFromBus("pv-road-witness");

        model_ = std::make_unique<LiveViewModel>(LiveViewModel::systemServices());
        model_->start();
        ASSERT_GE(waitUntil([&] { return model_->hearingAgentSignals(); }, 60000), 0)
            << "the program's own services leave agent hooks unheard";
        // The first pass runs at once; the next regular one only after the background cadence.
        ASSERT_GE(waitUntil([&] { return model_->state().snapshot.has_value(); }, 15000), 0);
    }
    void TearDown() override { model_.reset(); }

    const LiveProcess* sampled(pid_t pid) {
        const auto& snapshot = model_->state().snapshot;
        if (!snapshot) return nullptr;
        for (const LiveProcess& p : snapshot->processes())
            if (p.id().pid == pid) return &p;
        return nullptr;
    }
    // Waits until a pass of the model's own sampler lists the process, asking for passes meanwhile.
    const LiveProcess* waitUntilSampled(pid_t pid) {
        waitUntil(
            [&] {
                if (sampled(pid)) return true;
                if (!model_->refreshing()) model_->refresh(true);
                return false;
            },
            15000);
        return sampled(pid);
    }
    bool listed(pid_t pid) {
        for (const LiveProcess& row : model_->rows(LivePage::agents))
            if (row.id().pid == pid) return true;
        return false;
    }
    std::optional<AgentWallTile> tile(pid_t pid) {
        for (const AgentWallTile& t : model_->agentWallTiles())
            if (t.id().pid == pid) return t;
        return std::nullopt;
    }
    std::string eventFile(const std::string& name, const std::string& json) {
        writeFile(dir_ / name, json);
        return (dir_ / name).string();
    }

    // One session: the agent reports a prompt and is listed with the hook's evidence, then reports
    // "SessionEnd" and leaves the page while its process still runs.
    void promptThenEnd(Agent& agent, const std::string& promptEvent, const std::string& provider) {
        agent.send(eventFile(provider + "-prompt.json", R"({"hook_event_name": ")" + promptEvent +
                                                            R"(", "session_id": "s-1", "prompt": "Tidy the importer"})"));
        ASSERT_GE(waitUntil([&] { return listed(agent.pid()) && tile(agent.pid()) && tile(agent.pid())->lastEvent; },
                            15000),
                  0)
            << "the hook's event never put the agent on the Agent sessions page";
        const auto shown = tile(agent.pid());
        EXPECT_EQ(shown->process.agent(), provider);
        EXPECT_EQ(shown->activity, AgentWallActivity::working);
        EXPECT_EQ(shown->taskLabel, "Tidy the importer");
        EXPECT_EQ(shown->workspace, "proj");

        agent.send(eventFile(provider + "-end.json", R"({"hook_event_name": "SessionEnd", "session_id": "s-1"})"));
        ASSERT_GE(waitUntil([&] { return !listed(agent.pid()); }, 15000), 0)
            << "SessionEnd did not take the agent off the page";
        EXPECT_TRUE(agent.running());
    }

    static test::PrivateBus* bus_;
    static test::TempFolder* folders_;
    const test::TempFolder temp_{"pv-agent-road-run"};
    const fs::path dir_ = temp_.path();
    std::unique_ptr<LiveViewModel> model_;
};

test::PrivateBus* AgentHookRoad::bus_ = nullptr;
test::TempFolder* AgentHookRoad::folders_ = nullptr;

TEST_F(AgentHookRoad, BackgroundClaudeIsListedOnceItsHookReportsAndLeavesAtSessionEnd) {
    writeFile(dir_ / "hook-loop", hookLoop);
    Agent claude(copyOfShell(dir_ / "claude"),
                 {"claude", (dir_ / "hook-loop").string(), PV_PULSEVORIX_EXECUTABLE, "Claude"}, dir_ / "proj",
                 Agent::Terminal::none, bus_->address());
    ASSERT_GT(claude.pid(), 0);
    const LiveProcess* process = waitUntilSampled(claude.pid());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->agent(), "Claude");
    // Sampled, but without a terminal it is no session until its own hook has reported.
    EXPECT_FALSE(listed(claude.pid()));
    promptThenEnd(claude, "UserPromptSubmit", "Claude");
}

TEST_F(AgentHookRoad, CodexUnderATerminalIsBroughtInByItsParkedHookAndLeavesAtSessionEnd) {
    writeFile(dir_ / "hook-loop", hookLoop);
    Agent codex(copyOfShell(dir_ / "codex"), {"codex", (dir_ / "hook-loop").string(), PV_PULSEVORIX_EXECUTABLE, "Codex"},
                dir_ / "proj", Agent::Terminal::controlling, bus_->address());
    ASSERT_GT(codex.pid(), 0);
    // Started after the model's last pass: its signal is parked, and the presence check sees the agent run
    // and asks for the pass that brings it in.
    promptThenEnd(codex, "UserPromptSubmit", "Codex");
    ASSERT_NE(sampled(codex.pid()), nullptr);
    EXPECT_TRUE(sampled(codex.pid())->hasControllingTerminal());
}

// Gemini CLI runs as "node <prefix>/bin/gemini": the live list knows it by its script, through the rule the
// hook uses, so the process the hook names is the one listed.
TEST_F(AgentHookRoad, GeminiRunByANodeLikeInterpreterIsKnownByItsScript) {
    fs::create_directories(dir_ / "cli" / "bin");
    writeFile(dir_ / "cli" / "bin" / "gemini", hookLoop);
    Agent gemini(copyOfShell(dir_ / "runtime" / "node"),
                 {"node", (dir_ / "cli" / "bin" / "gemini").string(), PV_PULSEVORIX_EXECUTABLE, "Gemini CLI"},
                 dir_ / "proj", Agent::Terminal::none, bus_->address());
    ASSERT_GT(gemini.pid(), 0);
    const LiveProcess* process = waitUntilSampled(gemini.pid());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->name(), "node");
    EXPECT_EQ(process->agent(), "Gemini CLI");
    EXPECT_FALSE(listed(gemini.pid()));
    promptThenEnd(gemini, "BeforeAgent", "Gemini CLI");
}

TEST_F(AgentHookRoad, GeminiUnderThisMachinesNodeIsKnownByItsScript) {
    const std::string node = test::installedNode();
    if (node.empty()) GTEST_SKIP() << "node is not installed";
    fs::create_directories(dir_ / "cli" / "bin");
    writeFile(dir_ / "cli" / "bin" / "gemini", R"JS(const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const readline = require("node:readline");
const hook = process.argv[2];
readline.createInterface({ input: process.stdin }).on("line", (event) => {
  const input = fs.openSync(event, "r");
  spawnSync(hook, ["--agent-hook", "Gemini CLI"], { stdio: [input, "ignore", "ignore"] });
  fs.closeSync(input);
});
)JS");
    Agent gemini(node, {"node", (dir_ / "cli" / "bin" / "gemini").string(), PV_PULSEVORIX_EXECUTABLE}, dir_ / "proj",
                 Agent::Terminal::none, bus_->address());
    ASSERT_GT(gemini.pid(), 0);
    const LiveProcess* process = waitUntilSampled(gemini.pid());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->agent(), "Gemini CLI");
    EXPECT_FALSE(listed(gemini.pid()));
    promptThenEnd(gemini, "BeforeAgent", "Gemini CLI");
}

TEST_F(AgentHookRoad, TheWallShowsTheCardOfAnAgentWhoseHookReported) {
    AgentWallView wall(*model_);
    wall.resize(1080, 720);
    wall.show();
    writeFile(dir_ / "hook-loop", hookLoop);
    Agent claude(copyOfShell(dir_ / "claude"),
                 {"claude", (dir_ / "hook-loop").string(), PV_PULSEVORIX_EXECUTABLE, "Claude"}, dir_ / "proj",
                 Agent::Terminal::none, bus_->address());
    ASSERT_GT(claude.pid(), 0);
    ASSERT_NE(waitUntilSampled(claude.pid()), nullptr);
    claude.send(eventFile("wall-prompt.json",
                          R"({"hook_event_name": "UserPromptSubmit", "session_id": "s-2", "prompt": "Tidy the importer"})"));
    const auto card = [&]() -> AgentTileView* {
        for (AgentTileView* shown : wall.tiles())
            if (shown->tile().id().pid == claude.pid()) return shown;
        return nullptr;
    };
    ASSERT_GE(waitUntil([&] { return card() != nullptr; }, 15000), 0) << "the hook never put a card on the wall";
    EXPECT_EQ(card()->card().header, "WORKING");
    EXPECT_EQ(card()->card().name, "Claude");
    EXPECT_TRUE(card()->drawnTexts().contains("WORKSPACE · proj"));
    EXPECT_TRUE(card()->drawnTexts().contains("Tidy the importer"));
}

} // namespace
} // namespace pv
