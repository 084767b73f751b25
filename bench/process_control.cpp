// Wall time of one reviewed stop of 100 processes: ProcessControl::stop over 100 waiting children of this
// program, in the order a review signals them. The live model runs this on a worker thread; the figure is
// what that worker spends, and so how long after the confirmation the outcomes can appear.

#include "process/process_control.hpp"
#include "actions/stop_review.hpp"
#include "pv_process.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<pv::LiveProcess> startChildren(int count) {
    std::vector<pv::LiveProcess> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (;;)
                pause();
        }
        PVProcessInfo info;
        if (pid < 0) break;
        // A freshly forked child may not be readable for a moment; a start time is all the stop needs.
        while (pv_process(pid, &info) != 1) {
        }
        children.emplace_back(pv::ProcessIdentity{pid, info.startMicros}, getpid(), getuid(), "child",
                              info.path, "", std::nullopt, 0, false, false, std::vector<pv::ListeningPort>{},
                              false, std::nullopt, std::nullopt, std::nullopt);
    }
    return children;
}

void reap(const std::vector<pv::LiveProcess>& children) {
    for (const auto& child : children) {
        kill(child.id().pid, SIGKILL);
        waitpid(child.id().pid, nullptr, 0);
    }
}

void BM_StopReviewOf100(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    int sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto children = pv::StopReview::signalOrder(startChildren(count));
        state.ResumeTiming();
        const auto results = pv::ProcessControl::stop(children, false);
        state.PauseTiming();
        for (const auto& r : results)
            sent += r.signalSent ? 1 : 0;
        reap(children);
        state.ResumeTiming();
    }
    state.counters["signalled_per_stop"] =
        static_cast<double>(sent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StopReviewOf100)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
