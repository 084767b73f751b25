// Processor time of the live sampling passes, per process of this machine: a full pass without sockets
// (the live model's pass while no page shows ports) at the machine's own process count and with extra
// sleeping processes up to about 1,150, 3,600, 5,100 and 10,100 processes, a full pass with a socket
// rescan, a scoped pass over 16 process ids (the command-line capture), and for comparison the first pass
// of a new sampler and a full pass that may keep no descriptors (open, read and close every file, every
// pass); and the evidence sample the live model builds from each pass, beside the pass it is built from.
//
// The program runs within a descriptor limit of 20,000 (it lowers a higher one), as a desktop session
// gives. The full passes also report what the sampler's kept descriptors cost: how many it keeps per
// process (kept_fds_per_process) and the kernel memory they pin (kernel_kib_per_process: the fall of the
// kernel's slab memory, /proc/meminfo "Slab", when the sampler is destroyed and closes them, per process
// read; a procfs file that has been read holds about 4 KiB until it is closed).
//
// Counters: cpu_us_per_process is the processor time (CLOCK_PROCESS_CPUTIME_ID) the passes took, divided
// by the processes each pass read; allocs_per_process counts operator new calls the same way. The full
// passes also run `ps -e -o pid,ppid,uid,rss,time,stat,comm` once after every pass, from a helper process
// started before the sampler (so ps inherits none of the sampler's kept descriptors), and report its
// processor time per listed process (ps_us_per_process) and the ratio of the two, measured side by side
// under the same load. bench/compare_ps.sh prints the table; bench/pass_counts.sh counts system calls.
//
// The extra processes are children of this program that only wait (bench/sleeping_children.hpp).

#include "evidence/snapshot_evidence_builder.hpp"
#include "sampling/workload_sampler.hpp"
#include "pv_process_table.hpp"
#include "sleeping_children.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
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

constexpr rlim_t descriptorLimit = 20000;

// The descriptor limit of a desktop session, set before any process table works out its budget.
[[maybe_unused]] const bool limitedDescriptors = [] {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max <= descriptorLimit) return false;
    limit.rlim_cur = limit.rlim_max = descriptorLimit;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}();

// The kernel's slab memory in KiB.
double slabKiB() {
    FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (meminfo == nullptr) return 0;
    char line[256];
    double value = 0;
    while (std::fgets(line, sizeof line, meminfo) != nullptr)
        if (std::sscanf(line, "Slab: %lf kB", &value) == 1) break;
    std::fclose(meminfo);
    return value;
}

// Descriptors this program has open.
long openDescriptors() {
    long count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr)
            ++count;
        closedir(fds);
    }
    return count;
}

double cpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

using Sleepers = pv::bench::SleepingChildren;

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

// A sampler whose wall clock moves 31 s on every pass, naming applications from this machine's applications
// folders as the program does (the index built before the first pass).
pv::WorkloadSampler::Sources rescanningEveryPass() {
    pv::WorkloadSampler::Sources sources;
    sources.clock = std::make_shared<RescanningClock>();
    sources.applications =
        std::make_shared<pv::DesktopEntryRefresher>(std::make_shared<pv::DesktopEntryIndex>());
    sources.applications->index()->refresh();
    return sources;
}

void fullPass(benchmark::State& state, long total, bool ports, bool keepDescriptors, bool withPs) {
    // Children and the ps helper first, so none of them inherits the sampler's kept descriptors.
    const Sleepers sleepers(total);
    std::optional<PsRunner> ps;
    if (withPs) ps.emplace();
    if (!keepDescriptors) pv::native::ProcessTable::setDescriptorBudgetForTesting(0);
    std::optional<pv::WorkloadSampler> sampler(std::in_place, rescanningEveryPass());
    sampler->sample(ports); // the steady state: descriptors kept, texts read
    Totals totals;
    for (auto _ : state) {
        measure(totals, [&] { return sampler->sample(ports); });
        if (ps) {
            state.PauseTiming();
            const auto [micros, listed] = ps->run();
            totals.psCpu += micros;
            totals.psProcesses += listed;
            state.ResumeTiming();
        }
    }
    report(state, totals);
    const double processes = totals.processes / static_cast<double>(state.iterations());
    const long descriptors = openDescriptors();
    const double slab = slabKiB();
    sampler.reset();
    const double released = slab - slabKiB();
    if (processes > 0) {
        state.counters["kept_fds_per_process"] = static_cast<double>(descriptors - openDescriptors()) / processes;
        state.counters["kernel_kib_per_process"] = released / processes;
    }
    pv::native::ProcessTable::setDescriptorBudgetForTesting(-1);
}

// The argument is the process count to reach with sleeping children; 0 leaves the machine as it is.
void BM_FullPass(benchmark::State& state) {
    fullPass(state, state.range(0), false, true, true);
}
BENCHMARK(BM_FullPass)
    ->Arg(0)
    ->Arg(1150)
    ->Arg(3600)
    ->Arg(5100)
    ->Arg(10100)
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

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

// The first pass of a new sampler that names applications from the files of the entries it meets, as the
// command-line capture does, at the machine's own process count and with waiting children up to about 5,100
// processes: each process outside an application unit is one whose Flatpak record may be looked for.
void BM_FirstPassNamingApps(benchmark::State& state) {
    const Sleepers sleepers(state.range(0));
    Totals totals;
    for (auto _ : state)
        measure(totals, [] {
            pv::WorkloadSampler::Sources sources;
            sources.entryFiles = std::make_shared<pv::DesktopEntryFiles>();
            pv::WorkloadSampler sampler(sources);
            return sampler.sample(false);
        });
    report(state, totals);
}
BENCHMARK(BM_FirstPassNamingApps)->Arg(0)->Arg(5100)->Iterations(10)->Unit(benchmark::kMicrosecond);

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

// The evidence sample of a pass (the live model builds one from every snapshot) beside the pass itself,
// alternately on the same snapshots: evidence_to_pass is the ratio of their processor times.
void BM_EvidenceSample(benchmark::State& state) {
    const Sleepers sleepers(state.range(0));
    pv::WorkloadSampler sampler;
    pv::SnapshotEvidenceBuilder builder;
    double uptime = 1000;
    builder.sample(sampler.sample(false), std::nullopt, std::nullopt, uptime);
    Totals pass, evidence;
    for (auto _ : state) {
        std::optional<pv::LiveSnapshot> snapshot;
        measure(pass, [&] { return *(snapshot = sampler.sample(false)); });
        uptime += 5;
        const uint64_t allocationsBefore = allocations.load();
        const double before = cpuMicros();
        benchmark::DoNotOptimize(builder.sample(*snapshot, std::nullopt, std::nullopt, uptime));
        evidence.cpu += cpuMicros() - before;
        evidence.allocations += static_cast<double>(allocations.load() - allocationsBefore);
        evidence.processes += static_cast<double>(snapshot->processes().size());
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["processes"] = evidence.processes / passes;
    state.counters["pass_cpu_us"] = pass.cpu / passes;
    state.counters["evidence_cpu_us"] = evidence.cpu / passes;
    state.counters["evidence_allocs"] = evidence.allocations / passes;
    state.counters["evidence_to_pass"] = pass.cpu > 0 ? evidence.cpu / pass.cpu : 0;
}
BENCHMARK(BM_EvidenceSample)->Arg(0)->Arg(5100)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The passes right after many processes started while the sampler was watching: each iteration starts the
// first argument's count of waiting children after a pass and lets one pass meet them. With the second
// argument 0 it then measures the passes of their young window (ProcessTable::youngInstancePasses), in which
// their control groups are read again so that a move into an application's unit just after the start is
// seen; with 1, as many passes over the same children once that window is over, as every pass read them
// before the young window existed. The difference is what the window costs.
void BM_PassesWhileManyProcessesAreYoung(benchmark::State& state) {
    std::optional<pv::WorkloadSampler> sampler(std::in_place, rescanningEveryPass());
    sampler->sample(false);
    const uint32_t window = pv::native::ProcessTable::youngInstancePasses;
    Totals totals;
    double passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const Sleepers young(pv::bench::processCount() + state.range(0));
            sampler->sample(false); // first sight: texts and groups read
            if (state.range(1) == 1)
                for (uint32_t i = 0; i < window; ++i)
                    sampler->sample(false);
            state.ResumeTiming();
            for (uint32_t i = 0; i < window; ++i, ++passes)
                measure(totals, [&] { return sampler->sample(false); });
            state.PauseTiming();
        }
        sampler->sample(false); // the ended children leave the table
        state.ResumeTiming();
    }
    state.counters["processes"] = totals.processes / passes;
    state.counters["cpu_us_per_pass"] = totals.cpu / passes;
    state.counters["cpu_us_per_process"] = totals.processes > 0 ? totals.cpu / totals.processes : 0;
    state.counters["allocs_per_process"] = totals.processes > 0 ? totals.allocations / totals.processes : 0;
}
BENCHMARK(BM_PassesWhileManyProcessesAreYoung)
    ->ArgsProduct({{1000, 4000}, {0, 1}})
    ->Iterations(8)
    ->Unit(benchmark::kMicrosecond);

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
