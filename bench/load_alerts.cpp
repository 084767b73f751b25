// Cost of one load-alert pass, which the live model runs on every refresh: the workload grouping alone and
// the whole watchdog pass (grouping, whole-machine tracker, candidate windows, heat and fan windows), over a
// snapshot of 5,000 processes in 1,500 workloads. Reported per pass; the budget is well under a millisecond
// per thousand processes.

#include "alerts/load_contributors.hpp"
#include "alerts/pulse_watchdog.hpp"
#include "alert_machine.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using pv::bench::machine;
using pv::bench::snapshotAt;

void grouping(benchmark::State& state) {
    const auto processes = std::make_shared<const std::vector<pv::LiveProcess>>(machine());
    std::size_t workloads = 0;
    for (auto _ : state) {
        const auto groups = pv::LoadContributors::group(processes);
        workloads = groups.size();
        benchmark::DoNotOptimize(groups.data());
    }
    state.counters["processes"] = static_cast<double>(processes->size());
    state.counters["workloads"] = static_cast<double>(workloads);
}
BENCHMARK(grouping)->Unit(benchmark::kMicrosecond);

// Passes 10 s apart; building and freeing each snapshot is outside the timing, as the sampler owns that.
void watchdogPass(benchmark::State& state) {
    const auto processes = machine();
    pv::PulseWatchdog watchdog;
    double seconds = 0;
    std::optional<pv::LiveSnapshot> snapshot;
    for (auto _ : state) {
        state.PauseTiming();
        snapshot.reset();
        snapshot.emplace(snapshotAt(seconds, processes));
        seconds += 10;
        state.ResumeTiming();
        benchmark::DoNotOptimize(watchdog.observe(*snapshot, 8, {}));
    }
    state.counters["processes"] = static_cast<double>(processes.size());
}
BENCHMARK(watchdogPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
