// Cost of analysing one capture: the finding, the root-cause analysis (inside the report) and the slow-moment
// explanation, over captures as long as the history keeps (up to 2000 samples), each sample carrying the
// most workloads the evidence builder retains.

#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/incident_explanation.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

pv::DiagnosticCapture busyCapture(int samples) {
    pv::DiagnosticCapture c;
    c.startedAt = pv::Date{800000000};
    c.endedAt = c.startedAt.adding(samples);
    for (int i = 0; i < samples; ++i) {
        pv::SystemSample s;
        s.timestamp = c.startedAt.adding(i);
        s.usedCPUCores = 2.0 + (i % 7) * 0.3;
        s.memoryHeadroomRatio = 0.3;
        s.swapUsedBytes = 1 << 30;
        s.diskFreeBytes = 50LL << 30;
        s.thermal = pv::ThermalCondition::nominal;
        s.samplerCPUCores = 0.02;
        for (int p = 0; p < 16; ++p)
            s.processes.push_back({p + 100, 1, "process-" + std::to_string(p), 0.1 * p, 1 << 20});
        pv::IncidentSampleEvidence incident;
        incident.logicalCPUs = 8;
        incident.pressure = "Normal";
        for (int w = 0; w < 32; ++w) {
            pv::WorkloadEvidence e;
            e.id = std::string(64, static_cast<char>('a' + w % 26)) + std::to_string(w);
            e.name = "Workload " + std::to_string(w);
            e.cpuCores = 0.05 * w;
            e.residentBytes = static_cast<std::uint64_t>(w) << 24;
            e.readBytesPerSecond = 1000.0 * w;
            incident.workloads.push_back(std::move(e));
        }
        s.incident = std::move(incident);
        c.samples.push_back(std::move(s));
    }
    return c;
}

void analyzeCapture(benchmark::State& state) {
    const pv::DiagnosticCapture c = busyCapture(static_cast<int>(state.range(0)));
    const pv::DiagnosticEngine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.analyze(c));
}
BENCHMARK(analyzeCapture)->Arg(120)->Arg(2000)->Unit(benchmark::kMillisecond);

void explainCapture(benchmark::State& state) {
    pv::DiagnosticCapture c = busyCapture(static_cast<int>(state.range(0)));
    c.marker = pv::IncidentMarker(c.startedAt.adding(60), "Typing lag", std::nullopt);
    for (auto _ : state)
        benchmark::DoNotOptimize(pv::IncidentExplanation::analyze(c));
}
BENCHMARK(explainCapture)->Arg(120)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
