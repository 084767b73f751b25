// The live model's costs at scale, on an offscreen Qt application:
//   pass      a full refresh pass over a scripted 5,000-process snapshot: the worker's time (the sampler
//             call) and the GUI thread's processor time for the pass, which bounds its publishing step
//             (the window must never stutter: well under 10 ms);
//   day       a simulated 24 hours of 10 s passes with process churn, stops and exits: the sizes of every
//             history the model keeps, and the resident size at the start and the end;
//   export    the redacted snapshot document of 5,000 processes: time and size;
//   ports     what keeping the sockets scanned costs while a page with a ports column shows: real passes
//             over this machine brought to 5,000 processes with waiting children, 10 s apart on the
//             model's clock, without ports, then with them (a rescan every third pass, the cache between);
//             the processor time of the whole program per pass, and per 30 s. Not part of "all".
// Usage: pv_bench_live_model [pass|day|export|ports|all] [passes for "pass" and "ports", default 50]

#include "exchange/snapshot_export.hpp"
#include "live/model/live_view_model.hpp"
#include "sleeping_children.hpp"
#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"
#include "resident_size.hpp"
#include "thread_clock.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace pv;
using bench::residentMiB;
using bench::threadMillis;

const char* names[] = {"node", "python3", "claude", "bash", "chrome", "code", "postgres", "nginx", "java", "zsh"};

// A process tree: every process a child of one of the first hundred, some listening, a few agents.
std::vector<LiveProcess> processes(std::int32_t count, std::int32_t firstPID, std::uint64_t started) {
    std::vector<LiveProcess> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t pid = firstPID + i;
        const std::int32_t parent = i < 100 ? 1 : firstPID + i % 100;
        std::vector<ListeningPort> ports;
        if (i % 50 == 0) ports.push_back(ListeningPort{static_cast<std::uint16_t>(8000 + i % 1000), "TCP", "127.0.0.1", true});
        const std::string name = names[i % 10];
        out.emplace_back(ProcessIdentity{pid, started + static_cast<std::uint64_t>(i)}, parent, 1000, name,
                         "/usr/bin/" + name, "/home/user/project", i % 7 == 0 ? std::nullopt : std::optional(0.5 * (i % 9)),
                         (1ULL << 20) * static_cast<std::uint64_t>(1 + i % 300), i % 3 == 0, false, std::move(ports), false,
                         (1ULL << 19) * static_cast<std::uint64_t>(1 + i % 200), 4096ULL * static_cast<std::uint64_t>(i),
                         std::nullopt);
    }
    return out;
}

LiveSnapshot snapshotOf(std::vector<LiveProcess> list, Date date) {
    SystemSample system;
    system.timestamp = date;
    system.usedCPUCores = 3.5;
    system.memoryHeadroomRatio = 0.4;
    system.swapUsedBytes = 1ULL << 28;
    system.memory = MemoryEvidence{1ULL << 30, 1ULL << 29, 1ULL << 28, 1ULL << 30, 0, 0.0, 0.0, 10.0};
    return LiveSnapshot(date, std::move(list), system, MemoryPressureLevel::normal, 0, 0,
                        LiveSnapshot::distantPast, 0.2, std::nullopt);
}

struct ScriptedSampler : LiveSampler {
    std::mutex mutex;
    std::function<LiveSnapshot()> next;
    double lastWorkerMs = 0;
    LiveSnapshot sample(bool) override {
        const double begin = threadMillis();
        LiveSnapshot result = next();
        std::lock_guard lock(mutex);
        lastWorkerMs = threadMillis() - begin;
        return result;
    }
    void resetMeasurementWindow() override {}
};

// The model with its state open to the simulation, as the stop review writes it.
struct BenchModel : LiveViewModel {
    using LiveViewModel::LiveViewModel;
    using LiveViewModel::editableLifecycle;
    LiveModelState& editableState() { return state_; }
};

struct Bench {
    // Declared before the model, so the model (and its stores) go before the folder is removed.
    test::TempFolder folder{"pv-bench-live"};
    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
    // The wall date and the uptime move together, by whole passes.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::now(), 1000);
    std::unique_ptr<BenchModel> model;

    // Over the scripted sampler, or over `real`, which should read `time` too.
    explicit Bench(std::shared_ptr<LiveSampler> real = nullptr, std::shared_ptr<ManualClock> time = nullptr) {
        if (time) clock = std::move(time);
        LiveViewModel::Services services{
            .lifecycleStore = std::make_shared<LifecycleHistoryStore>(folder / "process-lifecycle-v1.json"),
            .defaults = std::make_shared<UserDefaults>(folder / "defaults.json"),
            .sampler = real ? real : std::shared_ptr<LiveSampler>(sampler),
            .appResponseReader = std::make_shared<AppResponseReader>(),
            .desktop = nullptr,
            .systemBus = {},
            .display = "",
            .clock = clock,
            .ownPID = getpid(),
            .physicalMemory = 32ULL << 30,
        };
        services.desktop = std::shared_ptr<DesktopSession>(new NoDesktop);
        services.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::gone); };
        model = std::make_unique<BenchModel>(std::move(services));
    }
    struct NoDesktop : DesktopSession {
        std::optional<FrontmostApplication> frontmostApplication() override { return std::nullopt; }
        std::optional<RunningApplication> runningApplication(std::int32_t) override { return std::nullopt; }
        bool terminate(std::int32_t) override { return false; }
    };
    // One pass to its end; returns the GUI thread's processor time over it.
    double pass(bool background) {
        const double begin = threadMillis();
        QFuture<void> future = model->refresh(background);
        // The loop sleeps while the workers run, so the thread's processor time is the pass's own.
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
        return threadMillis() - begin;
    }
};

void passBench(int passes) {
    Bench bench;
    const LiveSnapshot prepared = snapshotOf(processes(5000, 1000, 1'700'000'000'000'000ULL), bench.clock->now());
    bench.sampler->next = [&] { return prepared; };
    std::vector<double> gui, worker;
    for (int i = 0; i < passes; ++i) {
        bench.clock->advance(5);
        gui.push_back(bench.pass(false));
        worker.push_back(bench.sampler->lastWorkerMs);
    }
    std::sort(gui.begin(), gui.end());
    std::sort(worker.begin(), worker.end());
    std::printf("pass at 5000 processes (%d passes): GUI thread per pass median %.2f ms, max %.2f ms; "
                "worker (copy of the scripted snapshot) median %.2f ms\n",
                passes, gui[gui.size() / 2], gui.back(), worker[worker.size() / 2]);
}

double processCPUms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void portsBench(int passes) {
    const bench::SleepingChildren children(5000);
    auto clock = std::make_shared<ManualClock>(Date::now(), 1000);
    WorkloadSampler::Sources sources;
    sources.clock = clock;
    Bench bench(std::make_shared<WorkloadLiveSampler>(std::move(sources)), clock);
    const auto run = [&](bool ports, std::vector<double>& rescans, std::vector<double>& cached) {
        bench.model->setInspectPorts(ports);
        for (int i = 0; i < passes; ++i) {
            clock->advance(10);
            const double begin = processCPUms();
            bench.pass(false);
            const double spent = processCPUms() - begin;
            const auto& snapshot = *bench.model->state().snapshot;
            (ports && snapshot.portsDate() == snapshot.date() ? rescans : cached).push_back(spent);
        }
    };
    std::vector<double> warm, plain, rescans, cached;
    run(false, warm, warm); // descriptors kept, texts read
    run(false, plain, plain);
    run(true, rescans, cached);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const std::size_t listed = bench.model->state().snapshot->processes().size();
    std::printf("ports at %zu processes (%d passes each, 10 s apart): processor time per pass, median: without "
                "ports %.1f ms; with ports, rescanning %.1f ms (%zu passes), from the cache %.1f ms (%zu passes)\n",
                listed, passes, median(plain), median(rescans), rescans.size(), median(cached), cached.size());
    std::printf("  per 30 s (three passes): without ports %.1f ms, with ports %.1f ms\n", 3 * median(plain),
                median(rescans) + 2 * median(cached));
}

void dayBench() {
    Bench bench;
    constexpr int passesPerDay = 24 * 360; // every 10 s
    constexpr std::int32_t live = 1000;
    // 50 processes a minute end and are replaced: about 8 per 10 s pass.
    constexpr std::int32_t churnPerPass = 8;
    std::int32_t nextPID = 100000;
    std::uint64_t nextStart = 1'700'000'000'000'000ULL;
    std::vector<LiveProcess> current = processes(live, 1000, nextStart);
    bench.sampler->next = [&] { return snapshotOf(current, bench.clock->now()); };
    bench.pass(true);
    const double startRSS = residentMiB();
    const double startMonotonic = bench.clock->uptime();
    for (int i = 1; i <= passesPerDay; ++i) {
        bench.clock->advance(10);
        // The oldest children go, new ones come.
        std::vector<LiveProcess> fresh = processes(churnPerPass, nextPID, nextStart += 1'000'000);
        nextPID += churnPerPass;
        current.erase(current.begin() + 100, current.begin() + 100 + churnPerPass);
        current.insert(current.end(), fresh.begin(), fresh.end());
        bench.pass(true);
        if (i % 360 == 0) {
            // Once an hour the user stops a process, which then exits.
            std::vector<StopResult> outcomes;
            outcomes.push_back(StopResult{current[200], "Stop requested; checking exit", true, bench.clock->now()});
            bench.model->editableState().outcomes = outcomes;
            bench.model->editableLifecycle().record(current[200], bench.clock->now(), false, true, current);
            current.erase(current.begin() + 200);
        }
    }
    bench.model->waitForLifecycleSaves(std::chrono::seconds(10));
    const LiveModelState& state = bench.model->state();
    std::printf("24 h simulated (%d passes, %d processes, %d replaced per pass, %.0f s of monotonic time):\n",
                passesPerDay, live, churnPerPass, bench.clock->uptime() - startMonotonic);
    std::printf("  memory history points %zu, incident buffer %zu, confirmed exits %zu, per-process memory series %zu, "
                "journal events %zu\n",
                state.memoryHistory.size(), bench.model->incidentBuffer().samples().size(), state.confirmedExits.size(),
                bench.model->processHistory().seriesCount(), bench.model->lifecycle().events().size());
    std::printf("  resident size: start %.1f MiB, end %.1f MiB\n", startRSS, residentMiB());
}

void exportBench() {
    const LiveSnapshot snapshot = snapshotOf(processes(5000, 1000, 1'700'000'000'000'000ULL), Date::now());
    std::vector<double> times;
    std::size_t size = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        size = SnapshotExport::data(snapshot, 32ULL << 30).size();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("export of 5000 processes: median %.1f ms, min %.1f ms, %zu bytes (%.0f KiB)\n", times[times.size() / 2],
                times.front(), size, static_cast<double>(size) / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string what = argc > 1 ? argv[1] : "all";
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    if (what == "pass" || what == "all") passBench(passes);
    if (what == "export" || what == "all") exportBench();
    if (what == "day" || what == "all") dayBench();
    if (what == "ports") portsBench(passes);
    return 0;
}
