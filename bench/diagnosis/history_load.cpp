// Loading the recent runs: ten stored 120 s captures read from disk, parsed and analysed. Measured twice: the
// work itself (what runs on the stores' queue), and the controller's whole load on a Qt event loop, with the
// longest time the GUI thread was kept from turning meanwhile.

#include "../diagnosis_captures.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "stores/diagnostic_history_store.hpp"
#include "temp_folder.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace {

struct StoredHistory {
    const pv::test::TempFolder folder{"pv-bench-history"};
    const std::filesystem::path history = folder / "diagnostic-history-v1.json";
    const std::filesystem::path baseline = folder / "known-good-baseline-v1.json";

    StoredHistory() {
        std::vector<pv::DiagnosticCapture> captures;
        // One sample a second over 120 s, newest first.
        for (int i = 0; i < 10; ++i) captures.push_back(pv::bench::busyCapture(121, 800000000 - 1000.0 * i));
        pv::DiagnosticHistoryStore(history).save(captures);
    }
};

void parseAndAnalyseTenCaptures(benchmark::State& state) {
    StoredHistory stored;
    const pv::DiagnosticHistoryStore store(stored.history);
    const pv::DiagnosticEngine engine;
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(stored.history)) / 1048576.0;
    for (auto _ : state) {
        std::vector<pv::DiagnosticReport> reports;
        for (const pv::DiagnosticCapture& capture : store.load()) reports.push_back(engine.analyze(capture));
        if (reports.size() != 10) state.SkipWithError("the history did not load whole");
        benchmark::DoNotOptimize(reports);
    }
}
BENCHMARK(parseAndAnalyseTenCaptures)->Unit(benchmark::kMillisecond);

// The controller's loadHistory(): the wall time until the runs are published, and the longest turn of the
// GUI thread while it ran (a 1 ms timer measures the gaps).
void controllerLoadHistory(benchmark::State& state) {
    StoredHistory stored;
    double longestTurnMs = 0;
    for (auto _ : state) {
        pv::DiagnosisViewModel::Services services;
        services.historyStore = std::make_shared<pv::DiagnosticHistoryStore>(stored.history);
        services.baselineStore = std::make_shared<pv::KnownGoodBaselineStore>(stored.baseline);
        pv::DiagnosisViewModel model(std::move(services));

        QElapsedTimer gap;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestTurnMs = std::max(longestTurnMs, static_cast<double>(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        tick.start();
        gap.start();
        QFuture<void> loading = model.loadHistory();
        while (!loading.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
        tick.stop();
        if (model.recentReports().size() != 10) state.SkipWithError("the history did not load whole");
    }
    state.counters["longest_gui_turn_ms"] = longestTurnMs;
}
BENCHMARK(controllerLoadHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
