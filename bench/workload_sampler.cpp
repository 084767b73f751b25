// Processor time of the live sampling passes, per process of this machine: a full pass without sockets
// (the live model's pass while no page shows ports) at the machine's own process count and with extra
// sleeping processes up to about 1,150, 3,600 and 5,100 processes, a full pass with a socket rescan, a
// scoped pass over 16 process ids (the command-line capture), and for comparison the first pass of a new
// sampler and a full pass that may keep no descriptors (open, read and close every file, every pass).
//
// Counters: cpu_us_per_process is the processor time (CLOCK_PROCESS_CPUTIME_ID) the passes took, divided
// by the processes each pass read; allocs_per_process counts operator new calls the same way. The full
// passes also run `ps -e -o pid,ppid,uid,rss,time,stat,comm` once after every pass, from a helper process
// started before the sampler (so ps inherits none of the sampler's kept descriptors), and report its
// processor time per listed process (ps_us_per_process) and the ratio of the two, measured side by side
// under the same load. bench/compare_ps.sh prints the table; bench/pass_counts.sh counts system calls.
//
// The extra processes are children of this program that only wait: each dies with its parent
// (PR_SET_PDEATHSIG) or after ten minutes at the latest, at most 8,000 of them, and all are ended and
// reaped when the benchmark that started them finishes.

#include "sampling/workload_sampler.hpp"
#include "pv_process_table.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// ---- Allocation counting: every operator new of this program.

namespace {
std::atomic<uint64_t> allocations{0};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

constexpr long maximumSleepers = 8000;
constexpr unsigned sleeperLifetimeSeconds = 600;

double cpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

long processCount() {
    pv::native::ProcReader reader("/proc", true);
    std::vector<int32_t> pids;
    return reader.listPids(pids) ? static_cast<long>(pids.size()) : 0;
}

// Children that only wait, enough to bring the machine to `total` processes; ended on destruction.
class Sleepers {
public:
    explicit Sleepers(long total) {
        const long wanted = std::min(total - processCount(), maximumSleepers);
        const pid_t parent = getpid();
        for (long i = 0; i < wanted; ++i) {
            const pid_t pid = fork();
            if (pid < 0) break; // the machine's process limit: measure with what there is
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(0);
                alarm(sleeperLifetimeSeconds);
                for (;;)
                    pause();
            }
            children_.push_back(pid);
        }
    }
    ~Sleepers() {
        for (const pid_t pid : children_)
            kill(pid, SIGKILL);
        for (const pid_t pid : children_)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

private:
    std::vector<pid_t> children_;
};

// Runs ps from a helper process started before the sampler, one run per request; answers with the
// processor time ps took (user + system, microseconds) and the processes it listed.
class PsRunner {
public:
    PsRunner() {
        int requests[2], answers[2];
        if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        helper_ = fork();
        if (helper_ < 0) throw std::runtime_error("fork");
        if (helper_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(requests[1]);
            close(answers[0]);
            serve(requests[0], answers[1]);
            _exit(0);
        }
        close(requests[0]);
        close(answers[1]);
        request_ = requests[1];
        answer_ = answers[0];
    }
    ~PsRunner() {
        close(request_);
        close(answer_);
        waitpid(helper_, nullptr, 0);
    }
    PsRunner(const PsRunner&) = delete;
    PsRunner& operator=(const PsRunner&) = delete;

    // Processor microseconds of one ps run and the processes it listed.
    std::pair<double, double> run() {
        const char go = 1;
        double answer[2] = {0, 0};
        if (write(request_, &go, 1) != 1 || read(answer_, answer, sizeof answer) != sizeof answer)
            throw std::runtime_error("ps helper");
        return {answer[0], answer[1]};
    }

private:
    static void serve(int requests, int answers) {
        char go;
        while (read(requests, &go, 1) == 1) {
            int output[2];
            if (pipe(output) != 0) _exit(1);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, output[0]);
            posix_spawn_file_actions_addclose(&actions, output[1]);
            char* argv[] = {const_cast<char*>("ps"), const_cast<char*>("-e"), const_cast<char*>("-o"),
                            const_cast<char*>("pid,ppid,uid,rss,time,stat,comm"), nullptr};
            pid_t pid = 0;
            const int failed = posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
            close(output[1]);
            double lines = 0;
            char buffer[65536];
            ssize_t n;
            while ((n = read(output[0], buffer, sizeof buffer)) > 0)
                for (ssize_t i = 0; i < n; ++i)
                    lines += buffer[i] == '\n';
            close(output[0]);
            rusage usage{};
            int status = 0;
            double micros = 0;
            if (failed == 0 && wait4(pid, &status, 0, &usage) == pid)
                micros = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
            const double answer[2] = {micros, lines > 0 ? lines - 1 : 0}; // less the header line
            if (write(answers, answer, sizeof answer) != sizeof answer) _exit(1);
        }
    }

    pid_t helper_ = -1;
    int request_ = -1;
    int answer_ = -1;
};

struct Totals {
    double cpu = 0;
    double allocations = 0;
    double processes = 0;
    double psCpu = 0;
    double psProcesses = 0;
};

// One pass, measured.
template <class Pass> void measure(Totals& totals, Pass pass) {
    const uint64_t allocationsBefore = allocations.load();
    const double before = cpuMicros();
    const pv::LiveSnapshot snapshot = pass();
    totals.cpu += cpuMicros() - before;
    totals.allocations += static_cast<double>(allocations.load() - allocationsBefore);
    totals.processes += static_cast<double>(snapshot.processes().size());
    benchmark::DoNotOptimize(snapshot);
}

void report(benchmark::State& state, const Totals& t) {
    const double passes = static_cast<double>(state.iterations());
    const double processes = t.processes / passes;
    state.counters["processes"] = processes;
    state.counters["cpu_us_per_pass"] = t.cpu / passes;
    state.counters["cpu_us_per_process"] = processes > 0 ? t.cpu / t.processes : 0;
    state.counters["allocs_per_process"] = processes > 0 ? t.allocations / t.processes : 0;
    if (t.psProcesses > 0) {
        state.counters["ps_us_per_process"] = t.psCpu / t.psProcesses;
        state.counters["ratio_to_ps"] = (t.cpu / t.processes) / (t.psCpu / t.psProcesses);
    }
}

// A wall clock that moves 31 s on every reading, so a pass that asks for ports always rescans; the uptime
// is the system's, so processor readings stay real.
class RescanningClock final : public pv::Clock {
public:
    pv::Date now() const override { return pv::Date::fromReference(wallClock_ += 31); }
    double uptime() const override { return pv::Clock::system()->uptime(); }
    double sinceBoot() const override { return pv::Clock::system()->sinceBoot(); }

private:
    mutable double wallClock_ = 800000000;
};

// A sampler whose wall clock moves 31 s on every pass.
pv::WorkloadSampler::Sources rescanningEveryPass() {
    pv::WorkloadSampler::Sources sources;
    sources.clock = std::make_shared<RescanningClock>();
    return sources;
}

void fullPass(benchmark::State& state, long total, bool ports, bool keepDescriptors, bool withPs) {
    // Children and the ps helper first, so none of them inherits the sampler's kept descriptors.
    const Sleepers sleepers(total);
    std::optional<PsRunner> ps;
    if (withPs) ps.emplace();
    if (!keepDescriptors) pv::native::ProcessTable::setDescriptorBudgetForTesting(0);
    pv::WorkloadSampler sampler(rescanningEveryPass());
    sampler.sample(ports); // the steady state: descriptors kept, texts read
    Totals totals;
    for (auto _ : state) {
        measure(totals, [&] { return sampler.sample(ports); });
        if (ps) {
            state.PauseTiming();
            const auto [micros, listed] = ps->run();
            totals.psCpu += micros;
            totals.psProcesses += listed;
            state.ResumeTiming();
        }
    }
    report(state, totals);
    pv::native::ProcessTable::setDescriptorBudgetForTesting(-1);
}

// The argument is the process count to reach with sleeping children; 0 leaves the machine as it is.
void BM_FullPass(benchmark::State& state) {
    fullPass(state, state.range(0), false, true, true);
}
BENCHMARK(BM_FullPass)->Arg(0)->Arg(1150)->Arg(3600)->Arg(5100)->Iterations(40)->Unit(benchmark::kMicrosecond);

void BM_FullPassWithSocketRescan(benchmark::State& state) {
    fullPass(state, 0, true, true, false);
}
BENCHMARK(BM_FullPassWithSocketRescan)->Unit(benchmark::kMicrosecond);

void BM_FullPassWithoutKeptDescriptors(benchmark::State& state) {
    fullPass(state, 0, false, false, false);
}
BENCHMARK(BM_FullPassWithoutKeptDescriptors)->Unit(benchmark::kMicrosecond);

void BM_FirstPassOfANewSampler(benchmark::State& state) {
    Totals totals;
    for (auto _ : state)
        measure(totals, [] {
            pv::WorkloadSampler sampler;
            return sampler.sample(false);
        });
    report(state, totals);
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
    Totals totals;
    for (auto _ : state)
        measure(totals, [&] { return sampler.sampleSelected(ids); });
    report(state, totals);
}
BENCHMARK(BM_ScopedPass16)->Unit(benchmark::kMicrosecond);

// For bench/pass_counts.sh, which runs it under strace with 2 and with 12 steady passes: the difference
// is the system calls of ten steady passes. Arguments: process count to reach, steady passes.
void BM_SteadyPasses(benchmark::State& state) {
    const Sleepers sleepers(state.range(0));
    pv::WorkloadSampler sampler;
    sampler.sample(false);
    Totals totals;
    for (auto _ : state)
        for (int64_t i = 0; i < state.range(1); ++i)
            measure(totals, [&] { return sampler.sample(false); });
    state.counters["processes"] = totals.processes / static_cast<double>(state.range(1));
    state.counters["allocs_per_process"] = totals.processes > 0 ? totals.allocations / totals.processes : 0;
}
BENCHMARK(BM_SteadyPasses)
    ->ArgsProduct({{0, 1150, 3600, 5100}, {2, 12}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
