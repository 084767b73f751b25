// The agent half of the live model with a real bus and real processes: the built executable, run as the hook
// of a process named like an agent, posts a status message on a private session bus; the model hears it,
// parks it while the agent is not sampled yet, asks for an early pass when the presence check sees the agent
// run, and finds the agent gone within one check after it exits. And the activity change that needs no
// signal and no pass, on a scripted clock.

#include "live/model/live_view_model.hpp"

#include "agent_signal_fixture.hpp"
#include "desktop/agent_signal_listener.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "private_bus.hpp"
#include "sampling/workload_sampler.hpp"
#include "temp_folder.hpp"

#include <QThread>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QFutureWatcher>
#include <QPromise>
#include <QSignalSpy>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <map>
#include <thread>

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace pv {
namespace {

namespace fs = std::filesystem;

using test::waitUntil;

class AgentHalf : public test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        address = QString::fromStdString(bus.address());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus("pv-test-session"); }

    LiveViewModel::Services services() {
        auto s = scripted.services();
        s.clock = Clock::system();
        s.agentSignalBus = bus.address();
        return s;
    }

    test::PrivateBus bus;
    QString address;
    test::ScriptedServices scripted;
};

TEST_F(AgentHalf, ListenerDecodesWhatArrivesAndDropsTheRest) {
    std::vector<AgentWallSignal> heard;
    std::vector<QThread*> handledOn;
    AgentSignalListener listener(bus.address(), [&](const AgentWallSignal& s) {
        heard.push_back(s);
        handledOn.push_back(QThread::currentThread());
    });
    ASSERT_GE(waitUntil([&] { return listener.listening(); }, 60000), 0);
    // Messages are decoded away from the window's thread; only signals that passed reach it.
    EXPECT_NE(listener.decodingThread(), std::this_thread::get_id());
    auto sender = QDBusConnection::connectToBus(address, "pv-test-sender");
    const auto& where = AgentWallSignal::busAddress();
    auto message = [&](QVariantMap info) {
        auto m = QDBusMessage::createSignal(QString::fromStdString(where.path), QString::fromStdString(where.interface),
                                            QString::fromStdString(where.member));
        m << info;
        return m;
    };
    const double now = Date::now().unixSeconds();
    QVariantMap good{{"pid", QVariant::fromValue<qint32>(4242)},
                     {"started", QVariant::fromValue<quint64>(1'700'000'000'000'000ULL)},
                     {"provider", "Claude"},
                     {"event", "PreToolUse"},
                     {"timestamp", now},
                     {"workspace", QVariant::fromValue<qint32>(7)}, // wrong kind: only this field is lost
                     {"taskLabel", "Fix the build"}};
    QVariantMap stale = good;
    stale["timestamp"] = now - 200;
    QVariantMap textPid = good;
    textPid["pid"] = "4242";
    // A megabyte of label is no label: dropped before it is converted any further, the rest of the signal kept.
    QVariantMap hugeLabel = good;
    hugeLabel["taskLabel"] = QString(1 << 20, QLatin1Char('x'));
    for (const auto& info : {stale, textPid, hugeLabel, good})
        ASSERT_TRUE(sender.send(message(info)));
    ASSERT_TRUE(sender.send(QDBusMessage::createSignal(QString::fromStdString(where.path),
                                                       QString::fromStdString(where.interface),
                                                       QString::fromStdString(where.member)))); // no body
    EXPECT_GE(waitUntil([&] { return heard.size() >= 2; }, 5000), 0);
    waitUntil([] { return false; }, 200); // strays would arrive by now
    QDBusConnection::disconnectFromBus("pv-test-sender");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].process(), (ProcessIdentity{4242, 1'700'000'000'000'000ULL}));
    EXPECT_EQ(heard[0].taskLabel, std::nullopt);
    EXPECT_EQ(heard[1].workspace, std::nullopt);
    EXPECT_EQ(heard[1].taskLabel, "Fix the build");
    EXPECT_EQ(handledOn, (std::vector<QThread*>{QThread::currentThread(), QThread::currentThread()}));
}

// Posts one agent status signal of the hook's shape, for a process that is not sampled, with `label`.
void postSignal(sd_bus* bus, std::int32_t pid, const std::string& label) {
    const auto& where = AgentWallSignal::busAddress();
    sd_bus_message* m = nullptr;
    const std::uint64_t started = 1'700'000'000'000'000ULL;
    const double timestamp = Date::now().unixSeconds();
    int r = sd_bus_message_new_signal(bus, &m, where.path.c_str(), where.interface.c_str(), where.member.c_str());
    if (r >= 0)
        r = sd_bus_message_append(m, "a{sv}", 6, "pid", "i", pid, "started", "t", started, "provider", "s", "Claude",
                                  "event", "s", "PreToolUse", "timestamp", "d", timestamp, "taskLabel", "s",
                                  label.c_str());
    if (r >= 0) sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
}

// Posts one agent status signal of the hook's shape to the bus at `address`, from a connection of its own.
void postOnce(const std::string& address, std::int32_t pid, const std::string& label) {
    sd_bus* sender = nullptr;
    if (sd_bus_new(&sender) < 0) return;
    if (sd_bus_set_address(sender, address.c_str()) >= 0 && sd_bus_set_bus_client(sender, 1) >= 0 &&
        sd_bus_start(sender) >= 0) {
        postSignal(sender, pid, label);
        sd_bus_flush(sender);
    }
    sd_bus_flush_close_unref(sender);
}

// The listener connects on its own thread: a bus daemon that accepted the connection and then stopped keeps
// the window waiting for nothing, and the listener hears the bus once it answers.
TEST_F(AgentHalf, TheListenerSetsUpOffTheWindowsThreadAndHearsAStoppedBusOnceItAnswers) {
    ::kill(bus.pid(), SIGSTOP);
    std::vector<AgentWallSignal> heard;
    AgentSignalListener listener(bus.address(), [&](const AgentWallSignal& s) { heard.push_back(s); });
    QSignalSpy changed(&listener, &AgentSignalListener::listeningChanged);
    EXPECT_FALSE(listener.listening());
    ::kill(bus.pid(), SIGCONT);
    ASSERT_GE(waitUntil([&] { return listener.listening(); }, 60000), 0) << "never listened once the bus answered";
    ASSERT_GE(waitUntil([&] { return changed.count() == 1; }, 5000), 0);
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    postOnce(bus.address(), 4242, "Fix the build");
    EXPECT_GE(waitUntil([&] { return heard.size() == 1; }, 60000), 0);
}

// The bus goes away (its daemon killed): the listener says it no longer listens, and listens again to the daemon
// started at the same place.
TEST_F(AgentHalf, TheListenerReportsALostBusAndHearsTheOneStartedAgainAtItsAddress) {
    std::vector<AgentWallSignal> heard;
    AgentSignalListener listener(bus.socketAddress(), [&](const AgentWallSignal& s) { heard.push_back(s); });
    QSignalSpy changed(&listener, &AgentSignalListener::listeningChanged);
    ASSERT_GE(waitUntil([&] { return listener.listening(); }, 60000), 0);
    bus.kill(SIGKILL);
    ASSERT_GE(waitUntil([&] { return !listener.listening(); }, 60000), 0) << "the lost bus went unnoticed";
    ASSERT_TRUE(bus.start());
    ASSERT_GE(waitUntil([&] { return listener.listening(); }, 60000), 0) << "never listened to the new daemon";
    ASSERT_GE(waitUntil([&] { return changed.count() == 3; }, 5000), 0);
    EXPECT_EQ(changed.at(1).at(0).toBool(), false);
    EXPECT_EQ(changed.at(2).at(0).toBool(), true);
    postOnce(bus.address(), 4242, "Fix the build");
    ASSERT_GE(waitUntil([&] { return heard.size() == 1; }, 60000), 0);
    EXPECT_EQ(heard.front().taskLabel, "Fix the build");
}

// The match rules each connection of the bus holds, by unique name (the daemon's statistics interface).
std::map<QString, QStringList> matchRules(const QString& address) {
    auto probe = QDBusConnection::connectToBus(address, "pv-test-rules");
    const QDBusMessage reply = probe.call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Debug.Stats", "GetAllMatchRules"));
    std::map<QString, QStringList> rules;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QStringList list;
            argument.beginMapEntry();
            argument >> name >> list;
            argument.endMapEntry();
            rules[name] = list;
        }
        argument.endMap();
    }
    QDBusConnection::disconnectFromBus("pv-test-rules");
    return rules;
}

// A program of the user floods the bus with agent status messages of a megabyte each. The model's listener
// hears them on a connection of its own, so they never reach the connection the program answers its
// single-instance call on (QtDBus serves that one, and would turn every megabyte into a QString first);
// there the call is answered, and the listener keeps each signal but refuses its oversized text.
TEST_F(AgentHalf, AFloodOfHugeMessagesReachesOnlyTheListenersOwnConnection) {
    // The program's own QtDBus connection, with a stand-in of the single-instance object on it.
    auto program = QDBusConnection::connectToBus(address, "pv-test-program");
    QObject activatable;
    ASSERT_TRUE(program.registerObject("/com/brightfold/pulsevorix/App", &activatable, QDBusConnection::ExportAllSlots));
    test::TestLiveModel model(services());
    model.startAgentMonitoring();
    ASSERT_GE(waitUntil([&] { return model.hearingAgentSignals(); }, 60000), 0);

    const auto rules = matchRules(address);
    ASSERT_FALSE(rules.empty()) << "the bus gives no statistics";
    const auto& where = AgentWallSignal::busAddress();
    std::vector<QString> hearing;
    for (const auto& [name, list] : rules)
        for (const QString& rule : list)
            if (rule.contains(QString::fromStdString("member='" + where.member + "'"))) hearing.push_back(name);
    ASSERT_EQ(hearing.size(), 1u);
    EXPECT_NE(hearing.front(), program.baseService());

    // The flooding peer: 24 messages with a label of 1 MiB for an agent that is not sampled, then one that
    // is whole.
    constexpr int huge = 24;
    std::thread peer([this] {
        sd_bus* sender = nullptr;
        if (sd_bus_new(&sender) < 0) return;
        if (sd_bus_set_address(sender, bus.address().c_str()) >= 0 && sd_bus_set_bus_client(sender, 1) >= 0 &&
            sd_bus_start(sender) >= 0) {
            const std::string megabyte(1 << 20, 'x');
            for (int i = 0; i <= huge; ++i)
                postSignal(sender, 4000 + i, i < huge ? megabyte : "Fix the build");
            sd_bus_flush(sender);
        }
        sd_bus_flush_close_unref(sender);
    });
    peer.join();
    auto caller = QDBusConnection::connectToBus(address, "pv-test-caller");
    const QDBusMessage call = caller.call(
        QDBusMessage::createMethodCall(program.baseService(), "/com/brightfold/pulsevorix/App",
                                       "org.freedesktop.DBus.Introspectable", "Introspect"),
        QDBus::BlockWithGui, 60000);
    EXPECT_EQ(call.type(), QDBusMessage::ReplyMessage) << call.errorMessage().toStdString();

    auto parked = [&] { return model.state().agents.pendingAgentSignals.size(); };
    EXPECT_GE(waitUntil([&] { return parked() == huge + 1u; }, 60000), 0) << parked();
    std::size_t labelled = 0;
    for (const auto& [id, signal] : model.state().agents.pendingAgentSignals)
        if (signal.taskLabel) {
            ++labelled;
            EXPECT_EQ(*signal.taskLabel, "Fix the build");
        }
    EXPECT_EQ(labelled, 1u);
    QDBusConnection::disconnectFromBus("pv-test-caller");
    QDBusConnection::disconnectFromBus("pv-test-program");
}

// An agent process: a copy of the shell named "claude", which runs the hook once with `event` and then
// waits until it is killed.
struct RunningAgent {
    RunningAgent(const fs::path& folder, const std::string& busAddress) {
        fs::create_directories(folder / "proj");
        fs::copy_file("/bin/dash", folder / "claude", fs::copy_options::overwrite_existing);
        fs::permissions(folder / "claude", fs::perms::owner_all);
        std::ofstream(folder / "event.json") << R"({"hook_event_name": "PreToolUse", "tool_name": "Bash"})";
        // The trailing ":" keeps the shell from replacing itself with its last command.
        const std::string script = "\"$0\" --agent-hook Claude < \"$1\"; sleep 60; :";
        std::vector<std::string> argv{"claude", "-c", script, PV_PULSEVORIX_EXECUTABLE, (folder / "event.json").string()};
        std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + busAddress, "PATH=/usr/bin:/bin"};
        for (const char* name : {"HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        std::vector<char*> args, envp;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, (folder / "proj").c_str());
        // A process group of its own, so its sleeping child goes with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid, (folder / "claude").c_str(), &actions, &attributes, args.data(), envp.data()) != 0)
            pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningAgent() { stop(); }
    // Kills the agent and reaps it.
    void stop() {
        if (pid <= 0) return;
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid = -1;
};

TEST_F(AgentHalf, HookOfAnUnsampledAgentIsStoredThroughTheEarlyPassAndItsExitIsSeen) {
    test::TestLiveModel model(services());
    // The sampling pass the presence check asks for: this machine's real process table, published whole.
    auto sampler = std::make_shared<WorkloadSampler>();
    int passes = 0;
    model.refreshPass = [&](bool) {
        ++passes;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto* watcher = new QFutureWatcher<LiveSnapshot>(&model);
        QObject::connect(watcher, &QFutureWatcherBase::finished, &model, [&, watcher, promise] {
            model.publishSnapshot(watcher->result());
            model.retainAgentState();
            watcher->deleteLater();
            promise->finish();
        });
        watcher->setFuture(QtConcurrent::run([sampler] { return sampler->sample(false); }));
        return promise->future();
    };
    model.publishSnapshot(sampler->sample(false)); // a pass from before the agent started
    model.startAgentMonitoring();
    ASSERT_GE(waitUntil([&] { return model.hearingAgentSignals(); }, 60000), 0);

    const test::TempFolder folder("pv-agent-half");
    RunningAgent agent(folder.path(), bus.address());
    ASSERT_GT(agent.pid, 0);
    auto stored = [&] {
        for (const auto& [id, signal] : model.state().agents.agentSignals)
            if (id.pid == agent.pid) return true;
        return false;
    };
    // Within about one presence period of the event (generous on a loaded machine).
    const qint64 took = waitUntil(stored, 8000);
    ASSERT_GE(took, 0) << "the signal was not stored; passes asked for: " << passes;
    EXPECT_GE(passes, 1) << "stored without the early pass";
    std::cout << "[          ] hook to stored signal: " << took << " ms\n";
    const auto& signal = model.state().agents.agentSignals.begin()->second;
    EXPECT_EQ(signal.provider(), "Claude");
    EXPECT_EQ(signal.event(), "PreToolUse");
    EXPECT_EQ(signal.workspace, "proj");
    EXPECT_TRUE(model.state().agents.pendingAgentSignals.empty());

    // Its own hook made the terminal-less agent a session.
    const auto tiles = model.agentWallTiles();
    const auto tile = std::find_if(tiles.begin(), tiles.end(), [&](const AgentWallTile& t) { return t.id().pid == agent.pid; });
    ASSERT_NE(tile, tiles.end());
    EXPECT_EQ(tile->activity, AgentWallActivity::working);

    // Gone within one presence check of its exit, with no pass in between.
    const int passesBefore = passes;
    agent.stop();
    auto absent = [&] {
        for (const ProcessIdentity& id : model.state().agents.absentAgentProcesses)
            if (id.pid == tile->id().pid) return true;
        return false;
    };
    const qint64 seen = waitUntil(absent, 6000);
    EXPECT_GE(seen, 0) << "the exited agent never joined the absent set";
    EXPECT_EQ(passes, passesBefore);
    std::cout << "[          ] exit to absent: " << seen << " ms\n";
}

TEST_F(AgentHalf, WorkTurnsUnavailableAtTheFirstCheckAfter300SecondsWithoutAnyPass) {
    auto s = scripted.services();
    Date now = Date::fromUnix(1'800'000'000);
    s.clock = std::make_shared<test::VariableClock>(&now);
    s.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
    test::TestLiveModel model(s);
    const test::Proc claude{.pid = 20, .name = "claude", .executable = "/usr/local/bin/claude", .terminal = true};
    model.publishSnapshot(test::snapshotAt(now, {claude}));
    model.recordAgentSignal(test::SignalSpec{.process = claude.id(), .observedAt = now}.build());

    QSignalSpy changed(&model, &LiveViewModel::agentActivitiesChanged);
    model.startAgentMonitoring(); // the first check runs at once
    ASSERT_GE(waitUntil([&] { return changed.count() == 1; }, 3000), 0);
    EXPECT_EQ(model.agentWallTiles().at(0).activity, AgentWallActivity::working);

    now = now.adding(299);
    waitUntil([] { return false; }, 2500); // one more check: nothing changed
    EXPECT_EQ(changed.count(), 1);

    now = now.adding(1.5);
    EXPECT_GE(waitUntil([&] { return changed.count() == 2; }, 3500), 0);
    EXPECT_EQ(model.agentWallTiles().at(0).activity, AgentWallActivity::unavailable);
    EXPECT_EQ(model.agentWallTiles().at(0).evidenceSummary(), "Last work event expired; awaiting a new hook");
}

TEST_F(AgentHalf, ThePresenceCheckWakesNoWorkerWhileNoAgentRuns) {
    auto s = scripted.services();
    Date now = Date::fromUnix(1'800'000'000);
    s.clock = std::make_shared<test::VariableClock>(&now);
    std::atomic<int> asked{0};
    s.inspectPresence = [&asked](const ProcessIdentity&) {
        ++asked;
        return ProcessPresence(ProcessPresence::observed);
    };
    test::TestLiveModel model(s);
    const test::Proc shell{.pid = 10, .name = "bash", .executable = "/usr/bin/bash", .terminal = true};
    model.publishSnapshot(test::snapshotAt(now, {shell}));
    bool done = false;
    model.checkAgentPresence([&] { done = true; });
    EXPECT_TRUE(done) << "the check should end before returning";
    EXPECT_EQ(asked.load(), 0);

    // With an agent running the check asks about it, on a worker.
    const test::Proc claude{.pid = 20, .name = "claude", .executable = "/usr/local/bin/claude", .terminal = true};
    model.publishSnapshot(test::snapshotAt(now, {shell, claude}));
    done = false;
    model.checkAgentPresence([&] { done = true; });
    EXPECT_GE(waitUntil([&] { return done; }, 5000), 0);
    EXPECT_GE(asked.load(), 1);
}

// With no agent known or running, a check changes nothing until a pass or a status message brings one: the
// check's timer rests meanwhile, and what brings an agent starts it again.
TEST_F(AgentHalf, ThePresenceCheckRestsUntilAPassOrAMessageBringsAnAgent) {
    auto s = scripted.services();
    Date now = Date::fromUnix(1'800'000'000);
    s.clock = std::make_shared<test::VariableClock>(&now);
    s.agentPresencePeriod = std::chrono::milliseconds(50);
    s.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
    test::TestLiveModel model(s);
    const test::Proc shell{.pid = 10, .name = "bash", .executable = "/usr/bin/bash", .terminal = true};
    const test::Proc claude{.pid = 20, .name = "claude", .executable = "/usr/local/bin/claude", .terminal = true};
    model.publishSnapshot(test::snapshotAt(now, {shell}));
    model.startAgentMonitoring(); // the first check runs at once and finds nothing to watch
    auto* timer = model.findChild<QTimer*>(QStringLiteral("agentPresence"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    model.publishSnapshot(test::snapshotAt(now, {shell}));
    EXPECT_FALSE(timer->isActive()) << "a pass without an agent leaves it resting";

    // A pass samples an agent: checks run again, and rest once it is gone.
    model.publishSnapshot(test::snapshotAt(now, {shell, claude}));
    EXPECT_TRUE(timer->isActive());
    model.publishSnapshot(test::snapshotAt(now, {shell}));
    EXPECT_GE(waitUntil([&] { return !timer->isActive(); }, 5000), 0);

    // A status message from an agent not sampled yet is parked, and the parked process is checked for.
    model.recordAgentSignal(test::SignalSpec{.process = claude.id(), .observedAt = now}.build());
    EXPECT_TRUE(timer->isActive());
}

} // namespace
} // namespace pv
