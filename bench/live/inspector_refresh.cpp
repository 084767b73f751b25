// The process inspector's cost per sampling pass, for a process with 44 family members (40 rows shown) and
// 20 listening ports in a 2,000-process snapshot, on an offscreen QApplication:
//   content    the core's decision of everything the inspector shows;
//   unchanged  a refresh after a pass that changed nothing the inspector shows;
//   changed    a refresh after a pass that moved the running time, CPU, memory and counters;
//   laidOut    the same plus the relayout it asks for;
//   drawn      the same plus the paint of what changed, as the shown pane gets it on a pass;
//   wholePane  the relayout plus a paint of the whole visible 320 x 1000 pane (after scrolling, say).
// The live model's own publishing is not counted (timing is paused around it).

#include "live/inspector/process_inspector_view.hpp"
#include "scripted_desktop.hpp"
#include "temp_folder.hpp"

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <QScrollArea>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace pv;

constexpr std::int32_t root = 5000;
const Date start = Date::fromUnix(1'800'000'000);

struct QuietSampler : LiveSampler {
    LiveSnapshot sample(bool) override {
        return LiveSnapshot(Date::now(), {}, SystemSample{}, MemoryPressureLevel::normal, std::nullopt, 0,
                            LiveSnapshot::distantPast, 0, std::nullopt);
    }
    void resetMeasurementWindow() override {}
};

LiveProcess process(std::int32_t pid, std::int32_t parent, std::string name, double cpu, std::uint64_t memory,
                    std::vector<ListeningPort> ports = {}) {
    return LiveProcess(ProcessIdentity{pid, 1'700'000'000'000'000ULL + static_cast<std::uint64_t>(pid)}, parent,
                       getuid(), std::move(name), "/usr/bin/node", "/home/me/projects/shop", cpu, memory, false, false,
                       std::move(ports), false, memory / 2, memory * 3, memory / 5);
}

// Pass `n`: the inspected root with 20 ports and 43 descendants, among 2,000 processes.
LiveSnapshot pass(int n) {
    std::vector<LiveProcess> all;
    std::vector<ListeningPort> ports;
    for (int i = 0; i < 20; ++i)
        ports.push_back(ListeningPort{static_cast<std::uint16_t>(3000 + i), "TCP", i % 2 ? "::1" : "0.0.0.0", i % 2 == 1});
    all.push_back(process(root, 1, "node", 10.0 + n % 7, (400ULL << 20) + static_cast<std::uint64_t>(n) * 4096, ports));
    for (int i = 1; i <= 43; ++i)
        all.push_back(process(root + i, i <= 10 ? root : root + i % 10 + 1, "worker-" + std::to_string(i), 1, 64ULL << 20));
    for (int i = 0; i < 1956; ++i) all.push_back(process(10000 + i, 1, "other", 0.1, 8ULL << 20));
    return LiveSnapshot(start.adding(5.0 * n), std::move(all), SystemSample{}, MemoryPressureLevel::normal,
                        std::nullopt, 0, start, 0.04, std::nullopt);
}

struct Bench {
    Bench() {
        LiveViewModel::Services services{
            .lifecycleStore = std::make_shared<LifecycleHistoryStore>(folder / "process-lifecycle-v1.json"),
            .defaults = std::make_shared<UserDefaults>(folder / "defaults.json"),
            .sampler = std::make_shared<QuietSampler>(),
            .appResponseReader = std::make_shared<AppResponseReader>(),
            .desktop = std::make_shared<test::ScriptedDesktop>(),
            .systemBus = {},
            .display = "",
            .clock = std::make_shared<ManualClock>(start),
            .ownPID = 1,
            .physicalMemory = 16ULL << 30,
        };
        live = std::make_unique<LiveViewModel>(std::move(services));
        live->publishSnapshot(pass(0));
        pane.setWidgetResizable(true);
        pane.resize(320, 1000);
        inspector = new ProcessInspectorView(*live, LivePage::agents);
        pane.setWidget(inspector);
        // The benchmark decides when the inspector refreshes.
        QObject::disconnect(live.get(), nullptr, inspector, nullptr);
        inspector->inspect(live->state().snapshot->processes().front());
        pane.show();
        QCoreApplication::processEvents();
    }
    const test::TempFolder folder{"pv-bench-inspector"};
    std::unique_ptr<LiveViewModel> live;
    QScrollArea pane;
    ProcessInspectorView* inspector = nullptr;
};

Bench& bench() {
    static Bench instance;
    return instance;
}

void content(benchmark::State& state) {
    Bench& b = bench();
    const LiveSnapshot snapshot = pass(1);
    const WorkloadIndex index(snapshot.processes());
    ProcessMemoryHistory history;
    for (int i = 0; i < 30; ++i) history.observe(pass(i).processes(), 5.0 * i, 65);
    const ProcessInspector::Inputs inputs{.page = LivePage::agents, .snapshot = &snapshot, .index = &index,
                                          .history = &history, .now = snapshot.date()};
    for (auto _ : state) benchmark::DoNotOptimize(ProcessInspector::content(snapshot.processes().front(), inputs));
    (void)b;
}
BENCHMARK(content)->Unit(benchmark::kMicrosecond);

void unchanged(benchmark::State& state) {
    Bench& b = bench();
    b.live->publishSnapshot(pass(1));
    b.inspector->refresh();
    for (auto _ : state) b.inspector->refresh();
}
BENCHMARK(unchanged)->Unit(benchmark::kMicrosecond);

enum class Until { texts, laidOut, drawn, wholePane };

void changed(benchmark::State& state, Until until) {
    Bench& b = bench();
    int n = 2;
    QPixmap target(320, 1000);
    for (auto _ : state) {
        state.PauseTiming();
        b.live->publishSnapshot(pass(n++));
        state.ResumeTiming();
        b.inspector->refresh();
        if (until == Until::laidOut || until == Until::wholePane)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // What the window system gets: the relayout and the paint of the regions that changed.
        if (until == Until::drawn) QCoreApplication::processEvents();
        if (until == Until::wholePane) b.pane.render(&target);
    }
}
BENCHMARK_CAPTURE(changed, texts, Until::texts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(changed, laidOut, Until::laidOut)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(changed, drawn, Until::drawn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(changed, wholePane, Until::wholePane)->Unit(benchmark::kMicrosecond);

} // namespace
