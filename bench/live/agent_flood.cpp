// The agent status listener under a flood: any program of the user may post agent status signals on the
// session bus. A sender process posts 10,000 signals a second for 60 s on a private bus, every one with a
// new Codex session key: half of them for a sampled shared Codex server (stored per session), half for
// processes never sampled (parked). The live model hears them through its own listener. Reported each
// second: the event loop's worst lag (a 10 ms timer's lateness), the GUI thread's processor use and the
// resident size of the listening process; before the flood, during it and for 60 s after it. The sender
// stops at the end of its minute and drops what it could not send by then.
// Usage: pv_bench_agent_flood [flood seconds, default 60] [signals per second, default 10000]

#include "live/model/live_view_model.hpp"
#include "live_fixtures.hpp"
#include "private_bus.hpp"
#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"
#include "resident_size.hpp"
#include "thread_clock.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace pv;
using bench::residentMiB;
using bench::threadMillis;

struct FixedSampler : LiveSampler {
    LiveSnapshot snapshot;
    explicit FixedSampler(LiveSnapshot s) : snapshot(std::move(s)) {}
    LiveSnapshot sample(bool) override { return snapshot; }
    void resetMeasurementWindow() override {}
};

struct NoDesktop : DesktopSession {
    std::optional<FrontmostApplication> frontmostApplication() override { return std::nullopt; }
    std::optional<RunningApplication> runningApplication(std::int32_t) override { return std::nullopt; }
    bool terminate(std::int32_t) override { return false; }
};

int entry(sd_bus_message* m, const char* key, char type, const void* value) {
    const char signature[2] = {type, 0};
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv");
    if (r >= 0) r = sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, key);
    if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature);
    if (r >= 0) r = sd_bus_message_append_basic(m, type, value);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Posts `perSecond` signals a second for `seconds`, in slices of 10 ms, each with a session key of its own.
void flood(const std::string& address, ProcessIdentity server, int seconds, int perSecond, long& sent) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        std::fprintf(stderr, "the sender could not connect\n");
        return;
    }
    const int perSlice = std::max(1, perSecond / 100);
    const auto start = std::chrono::steady_clock::now();
    long n = 0;
    const auto end = start + std::chrono::seconds(seconds);
    for (int slice = 0; slice < seconds * 100 && std::chrono::steady_clock::now() < end; ++slice) {
        for (int i = 0; i < perSlice; ++i, ++n) {
            sd_bus_message* m = nullptr;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            const double timestamp = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
            const bool parked = n % 2 == 1;
            const std::int32_t pid = parked ? static_cast<std::int32_t>(3'000'000 + n % 1'000'000) : server.pid;
            const std::uint64_t started = server.started;
            char key[65];
            std::snprintf(key, sizeof key, "%064lx", static_cast<unsigned long>(n));
            int r = sd_bus_message_new_signal(bus, &m, "/com/brightfold/pulsevorix", "com.brightfold.pulsevorix",
                                              "AgentStatus");
            if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
            if (r >= 0) r = entry(m, "pid", SD_BUS_TYPE_INT32, &pid);
            if (r >= 0) r = entry(m, "started", SD_BUS_TYPE_UINT64, &started);
            if (r >= 0) r = entry(m, "provider", SD_BUS_TYPE_STRING, "Codex");
            if (r >= 0) r = entry(m, "event", SD_BUS_TYPE_STRING, "PreToolUse");
            if (r >= 0) r = entry(m, "timestamp", SD_BUS_TYPE_DOUBLE, &timestamp);
            if (r >= 0) r = entry(m, "sessionKey", SD_BUS_TYPE_STRING, key);
            if (r >= 0) r = sd_bus_message_close_container(m);
            if (r >= 0) r = sd_bus_send(bus, m, nullptr);
            sd_bus_message_unref(m);
            if (r >= 0) ++sent;
        }
        sd_bus_flush(bus);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (slice + 1)));
    }
    sd_bus_flush_close_unref(bus);
}

} // namespace

int main(int argc, char** argv) {
    const int floodSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int perSecond = argc > 2 ? std::atoi(argv[2]) : 10'000;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    test::PrivateBus bus;
    if (bus.address().empty()) {
        std::fprintf(stderr, "dbus-daemon is not available\n");
        return 1;
    }
    QApplication app(argc, argv);
    test::TempFolder folder{"pv-bench-flood"};

    // A machine of 500 processes, one of them a shared Codex server (no terminal).
    std::vector<test::Proc> procs;
    const test::Proc server{.pid = 4000, .name = "codex", .executable = "/usr/local/bin/codex", .terminal = false};
    procs.push_back(server);
    for (int i = 0; i < 500; ++i)
        procs.push_back(test::Proc{.pid = 5000 + i, .name = "worker"});
    const QString address = QString::fromStdString(bus.address());
    LiveViewModel::Services services{
        .lifecycleStore = std::make_shared<LifecycleHistoryStore>(folder.path() / "process-lifecycle-v1.json"),
        .defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json"),
        .sampler = std::make_shared<FixedSampler>(test::snapshotAt(Date::now(), procs)),
        .appResponseReader = std::make_shared<AppResponseReader>(),
        .desktop = std::make_shared<NoDesktop>(),
        .systemBus = {},
        .display = "",
        .clock = Clock::system(),
        .ownPID = getpid(),
        .physicalMemory = 16ULL << 30,
    };
    services.agentSignalBus = bus.address();
    services.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::gone); };
    LiveViewModel model(std::move(services));
    {
        // One pass, so the server is sampled; its publishing step runs on this thread's event loop.
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(model.refresh(false));
        loop.exec();
    }
    model.startAgentMonitoring();

    // Lateness of a 10 ms timer, the worst per second.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double worstMs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worstMs = std::max(worstMs, static_cast<double>(now - last) / 1e6 - 10.0);
        last = now;
    });
    tick.start(10);

    pid_t sender = -1;
    const int before = 10, after = 60;
    const double startRSS = residentMiB();
    std::printf("second  phase   lag-ms  gui-cpu%%  rss-MiB  stored  shared  parked\n");
    double floodWorst = 0, floodPeakRSS = 0, lastRSS = 0;
    for (int second = 0; second < before + floodSeconds + after; ++second) {
        if (second == before) {
            std::fflush(stdout);
            sender = ::fork();
            if (sender == 0) {
                long sent = 0;
                flood(bus.address(), server.id(), floodSeconds, perSecond, sent);
                std::fprintf(stderr, "sent %ld signals\n", sent);
                ::_exit(0);
            }
        }
        const qint64 until = clock.elapsed() + 1000;
        const double cpuBefore = threadMillis();
        worstMs = 0;
        while (clock.elapsed() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const char* phase = second < before ? "before" : second < before + floodSeconds ? "flood" : "after";
        const auto& agents = model.state().agents;
        lastRSS = residentMiB();
        if (second >= before && second < before + floodSeconds) {
            floodWorst = std::max(floodWorst, worstMs);
            floodPeakRSS = std::max(floodPeakRSS, lastRSS);
        }
        const double cpuPercent = (threadMillis() - cpuBefore) / 10.0;
        std::printf("%6d  %-6s  %6.1f  %8.1f  %7.1f  %6zu  %6zu  %6zu\n", second, phase, worstMs, cpuPercent, lastRSS,
                    agents.agentSignals.size(), agents.sharedCodexSignals.size(), agents.pendingAgentSignals.size());
        std::fflush(stdout);
    }
    if (sender > 0) ::waitpid(sender, nullptr, 0);
    std::printf("summary: %d s of flood; worst event-loop lag during it %.1f ms; resident %.1f MiB before, %.1f MiB "
                "at most during, %.1f MiB 60 s after\n",
                floodSeconds, floodWorst, startRSS, floodPeakRSS, lastRSS);
    QDBusConnection::disconnectFromBus("pv-bench-session");
    return 0;
}
