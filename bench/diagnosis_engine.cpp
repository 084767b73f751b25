// Cost of analysing one capture: the finding, the root-cause analysis (inside the report) and the slow-moment
// explanation, over captures as long as the history keeps (up to 2000 samples), each sample carrying the
// most workloads the evidence builder retains.

#include "diagnosis_captures.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/incident_explanation.hpp"

#include <benchmark/benchmark.h>

namespace {

void analyzeCapture(benchmark::State& state) {
    const pv::DiagnosticCapture c = pv::bench::busyCapture(static_cast<int>(state.range(0)));
    const pv::DiagnosticEngine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.analyze(c));
}
BENCHMARK(analyzeCapture)->Arg(120)->Arg(2000)->Unit(benchmark::kMillisecond);

void explainCapture(benchmark::State& state) {
    pv::DiagnosticCapture c = pv::bench::busyCapture(static_cast<int>(state.range(0)));
    c.marker = pv::IncidentMarker(c.startedAt.adding(60), "Typing lag", std::nullopt);
    for (auto _ : state)
        benchmark::DoNotOptimize(pv::IncidentExplanation::analyze(c));
}
BENCHMARK(explainCapture)->Arg(120)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
