// The GUI thread's cost of the metric views, on an offscreen Qt application:
//   chartUpdate         one pass's change to a 60-point memory history (the oldest point out, a new one
//                       in) until the chart's series and axes hold it;
//   chartUpdateAndPaint the same and the chart with its title and note drawn once, as a visible Memory
//                       page pays per pass;
//   chartPaint          the plot alone drawn once with 60 points, unchanged;
//   tilesUpdate         the four tiles recomputed for a new snapshot of 5,000 processes;
//   popoverOpen         the top-contributor list of a 5,000-process snapshot built and laid out (ram,
//                       sockets);
//   popoverRefresh      the open list following a new 5,000-process snapshot.
// Usage: pv_bench_metric_views [Google Benchmark options]

#include "live/metrics/memory_chart_view.hpp"
#include "live/metrics/metric_strip.hpp"
#include "live/model/live_view_model.hpp"
#include "live/popovers/top_contributors_view.hpp"
#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace pv;

// Opens the model's state, as the sampling pass writes it.
class BenchModel : public LiveViewModel {
public:
    using LiveViewModel::LiveViewModel;
    LiveModelState& editableState() { return state_; }
};

const test::TempFolder& scratch() {
    static const test::TempFolder folder("pv-bench-metric-views");
    return folder;
}

std::unique_ptr<BenchModel> model() {
    LiveViewModel::Services services = LiveViewModel::systemServices();
    services.lifecycleStore = std::make_shared<LifecycleHistoryStore>(scratch() / "journal.json");
    services.defaults = std::make_shared<UserDefaults>(scratch() / "defaults.json");
    services.physicalMemory = 32ULL << 30;
    return std::make_unique<BenchModel>(std::move(services));
}

LiveSnapshot bigSnapshot(Date date) {
    std::vector<LiveProcess> processes;
    processes.reserve(5000);
    for (std::int32_t i = 0; i < 5000; ++i) {
        std::vector<ListeningPort> ports;
        if (i % 50 == 0) ports.push_back(ListeningPort{static_cast<std::uint16_t>(8000 + i), "TCP", "127.0.0.1", true});
        processes.emplace_back(ProcessIdentity{1000 + i, 1'700'000'000'000'000ULL + static_cast<std::uint64_t>(i)}, 1,
                               getuid(), "worker" + std::to_string(i % 97), "/usr/bin/worker", "/home/user/project",
                               0.5, static_cast<std::uint64_t>((i * 7919) % 5000) << 20, false, false, std::move(ports),
                               false, std::nullopt, std::nullopt, std::nullopt);
    }
    SystemSample system;
    system.memoryHeadroomRatio = 0.4;
    system.swapUsedBytes = 1ULL << 30;
    return LiveSnapshot(date, std::move(processes), system, MemoryPressureLevel::normal, 512ULL << 20, 0,
                        date, 0.05, std::nullopt);
}

// One pass's change to the history: the oldest point out, a new one five seconds after the newest in.
void advance(BenchModel& live, std::uint64_t& id) {
    auto& history = live.editableState().memoryHistory;
    const Date next = history.empty() ? Date::fromUnix(1'800'000'000) : history.back().date.adding(5);
    if (history.size() >= 60) history.erase(history.begin());
    history.push_back(MemoryPoint{id, next, 0.5 + 0.2 * std::sin(static_cast<double>(id) / 7)});
    ++id;
    emit live.memoryHistoryChanged();
}

void chartUpdate(benchmark::State& state) {
    auto live = model();
    MemoryChartView chart(*live);
    chart.resize(900, 180);
    std::uint64_t id = 1;
    for (int i = 0; i < 60; ++i) advance(*live, id);
    for (auto _ : state) {
        advance(*live, id);
        benchmark::DoNotOptimize(chart.points().size());
    }
}
BENCHMARK(chartUpdate)->Unit(benchmark::kMicrosecond);

void chartUpdateAndPaint(benchmark::State& state) {
    auto live = model();
    MemoryChartView chart(*live);
    chart.resize(900, 180);
    chart.show();
    QImage target(chart.size(), QImage::Format_ARGB32_Premultiplied);
    std::uint64_t id = 1;
    for (int i = 0; i < 60; ++i) advance(*live, id);
    for (auto _ : state) {
        advance(*live, id);
        target.fill(Qt::black);
        chart.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(chartUpdateAndPaint)->Unit(benchmark::kMicrosecond);

void chartPaint(benchmark::State& state) {
    auto live = model();
    MemoryChartView chart(*live);
    chart.resize(900, 180);
    chart.show();
    std::uint64_t id = 1;
    for (int i = 0; i < 60; ++i) advance(*live, id);
    QWidget* view = chart.chartView();
    QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::black);
        view->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(chartPaint)->Unit(benchmark::kMicrosecond);

void tilesUpdate(benchmark::State& state) {
    auto live = model();
    MetricStrip strip(*live);
    const LiveSnapshot snapshot = bigSnapshot(Date::fromUnix(1'800'000'000));
    live->editableState().snapshot = snapshot;
    for (auto _ : state) emit live->snapshotChanged();
}
BENCHMARK(tilesUpdate)->Unit(benchmark::kMicrosecond);

void popoverOpen(benchmark::State& state) {
    auto live = model();
    live->editableState().snapshot = bigSnapshot(Date::fromUnix(1'800'000'000));
    const auto metric = static_cast<ToolbarMetric>(state.range(0));
    for (auto _ : state) {
        TopContributorsView view(metric, *live);
        view.adjustSize();
        benchmark::DoNotOptimize(view.rows().size());
    }
}
BENCHMARK(popoverOpen)
    ->Arg(static_cast<int>(ToolbarMetric::ram))
    ->Arg(static_cast<int>(ToolbarMetric::sockets))
    ->Unit(benchmark::kMicrosecond);

void popoverRefresh(benchmark::State& state) {
    auto live = model();
    live->editableState().snapshot = bigSnapshot(Date::fromUnix(1'800'000'000));
    TopContributorsView view(ToolbarMetric::ram, *live);
    view.adjustSize();
    for (auto _ : state) {
        emit live->snapshotChanged();
        benchmark::DoNotOptimize(view.rows().size());
    }
}
BENCHMARK(popoverRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
