// Processor time of the live sampling passes, per process of this machine: a full pass without sockets
// (the live model's pass while no page shows ports), a full pass with a socket rescan, a scoped pass over
// 16 process ids (the command-line capture), and for comparison the first pass of a new sampler and a full
// pass that may keep no descriptors (open, read and close every file, every pass).
//
// The counter cpu_us_per_process is this process's user + system time (getrusage) over the timed
// iterations, divided by the processes each pass read; bench/compare_ps.sh sets it beside what
// `ps -e -o pid,ppid,uid,rss,time,stat,comm` spends per process.

#include "sampling/workload_sampler.hpp"
#include "pv_process_table.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double processCpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void report(benchmark::State& state, double cpuMicros, double processesPerPass) {
    const double passes = static_cast<double>(state.iterations());
    state.counters["processes"] = processesPerPass;
    state.counters["cpu_us_per_pass"] = cpuMicros / passes;
    state.counters["cpu_us_per_process"] = processesPerPass > 0 ? cpuMicros / passes / processesPerPass : 0;
}

// A sampler whose wall clock moves 31 s on every pass, so a pass that asks for ports always rescans.
pv::WorkloadSampler::Sources rescanningEveryPass(double& wallClock) {
    pv::WorkloadSampler::Sources sources;
    sources.clock.now = [&wallClock] {
        wallClock += 31;
        return pv::Date::fromReference(wallClock);
    };
    return sources;
}

void fullPass(benchmark::State& state, bool ports, bool keepDescriptors) {
    if (!keepDescriptors) pv::native::ProcessTable::setDescriptorBudgetForTesting(0);
    double wallClock = 800000000;
    pv::WorkloadSampler sampler(rescanningEveryPass(wallClock));
    sampler.sample(ports); // the steady state: descriptors kept, texts read
    double processes = 0;
    const double before = processCpuMicros();
    for (auto _ : state) {
        const pv::LiveSnapshot snapshot = sampler.sample(ports);
        processes += static_cast<double>(snapshot.processes().size());
        benchmark::DoNotOptimize(snapshot);
    }
    report(state, processCpuMicros() - before, processes / static_cast<double>(state.iterations()));
    pv::native::ProcessTable::setDescriptorBudgetForTesting(-1);
}

void BM_FullPass(benchmark::State& state) {
    fullPass(state, false, true);
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMicrosecond);

void BM_FullPassWithSocketRescan(benchmark::State& state) {
    fullPass(state, true, true);
}
BENCHMARK(BM_FullPassWithSocketRescan)->Unit(benchmark::kMicrosecond);

void BM_FullPassWithoutKeptDescriptors(benchmark::State& state) {
    fullPass(state, false, false);
}
BENCHMARK(BM_FullPassWithoutKeptDescriptors)->Unit(benchmark::kMicrosecond);

void BM_FirstPassOfANewSampler(benchmark::State& state) {
    double processes = 0;
    const double before = processCpuMicros();
    for (auto _ : state) {
        pv::WorkloadSampler sampler;
        const pv::LiveSnapshot snapshot = sampler.sample(false);
        processes += static_cast<double>(snapshot.processes().size());
        benchmark::DoNotOptimize(snapshot);
    }
    report(state, processCpuMicros() - before, processes / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FirstPassOfANewSampler)->Unit(benchmark::kMicrosecond);

void BM_ScopedPass16(benchmark::State& state) {
    // Sixteen processes of this user, as the capture command allows at most.
    pv::WorkloadSampler sampler;
    std::vector<int32_t> ids;
    const pv::LiveSnapshot all = sampler.sample(false);
    for (const auto& p : all.processes())
        if (p.uid() == getuid() && ids.size() < 16) ids.push_back(p.id().pid);
    sampler.sampleSelected(ids);
    double processes = 0;
    const double before = processCpuMicros();
    for (auto _ : state) {
        const pv::LiveSnapshot snapshot = sampler.sampleSelected(ids);
        processes += static_cast<double>(snapshot.processes().size());
        benchmark::DoNotOptimize(snapshot);
    }
    report(state, processCpuMicros() - before, processes / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScopedPass16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
