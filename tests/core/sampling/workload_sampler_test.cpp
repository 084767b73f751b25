// The live road: full and scoped passes over crafted trees and over real child processes.

#include "sampling/workload_sampler.hpp"

#include "sampling/memory_pressure_reader.hpp"
#include "sampling_fixtures.hpp"
#include "variable_clock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pv;
using test::CraftedProcess;
using test::TestChild;

namespace {

const LiveProcess* find(const LiveSnapshot& s, int32_t pid) {
    for (const auto& p : s.processes())
        if (p.id().pid == pid) return &p;
    return nullptr;
}

class WorkloadCrafted : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeBootStat(proc);
        proc.write("pressure/memory", "some avg10=12.00 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 "
                                      "avg300=0 total=1\n");
    }
    WorkloadSampler::Sources sources() {
        WorkloadSampler::Sources s;
        s.procRoot = proc.root();
        s.sysRoot = sys.root();
        s.live = false;
        s.clock = clock;
        s.system.homeFolder = "/";
        return s;
    }
    CraftedProcess mine(int pid, uint64_t ticks) {
        return CraftedProcess{.pid = pid, .utime = ticks, .stime = 0, .uid = getuid()};
    }
    test::CraftedTree proc;
    test::CraftedTree sys;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReference(500), 500, 500);
};

} // namespace

TEST_F(WorkloadCrafted, RatesFromTheSecondPassOn) {
    mine(10, 100).writeTo(proc);
    mine(11, 100).writeTo(proc);
    WorkloadSampler sampler(sources());
    const LiveSnapshot first = sampler.sample(false);
    ASSERT_EQ(first.processes().size(), 2u);
    for (const auto& p : first.processes())
        EXPECT_FALSE(p.cpu());

    clock->advance(2);
    mine(10, 100 + sysconf(_SC_CLK_TCK)).writeTo(proc); // one second of processor time in two
    CraftedProcess reused = mine(11, 100);
    reused.startTicks = 9999; // the id now names another process
    reused.writeTo(proc);
    const LiveSnapshot second = sampler.sample(false);
    ASSERT_TRUE(find(second, 10)->cpu());
    EXPECT_NEAR(*find(second, 10)->cpu(), 50, 1e-9);
    EXPECT_FALSE(find(second, 11)->cpu());

    // No time passed, or processor time went back: no reading, never a negative or infinite one.
    const LiveSnapshot sameUptime = sampler.sample(false);
    EXPECT_FALSE(find(sameUptime, 10)->cpu());
    clock->advance(1);
    mine(10, 50).writeTo(proc);
    EXPECT_FALSE(find(sampler.sample(false), 10)->cpu());

    clock->advance(1);
    mine(10, 150).writeTo(proc);
    sampler.resetMeasurementWindow();
    EXPECT_FALSE(find(sampler.sample(false), 10)->cpu());
}

TEST_F(WorkloadCrafted, RowsAndTheSnapshot) {
    CraftedProcess p = mine(42, 10);
    p.name = "";
    p.state = 'T';
    p.tty = 34816;
    p.writeTo(proc);
    CraftedProcess zombie = mine(43, 0);
    zombie.state = 'Z';
    zombie.writeTo(proc);
    CraftedProcess other = mine(44, 0);
    other.uid = getuid() + 1;
    other.io = false;
    other.writeTo(proc);

    WorkloadSampler sampler(sources());
    const LiveSnapshot s = sampler.sample(false);
    EXPECT_EQ(s.date(), Date::fromReference(500));
    ASSERT_EQ(s.processes().size(), 2u);
    EXPECT_EQ(s.unavailableProcesses(), 1); // the zombie
    const LiveProcess& row = s.processes()[0];
    EXPECT_EQ(row.id().pid, 42);
    EXPECT_EQ(row.name(), "Process 42");
    EXPECT_EQ(row.executable(), "/usr/bin/worker");
    EXPECT_EQ(row.directory(), "/home/someone/project");
    EXPECT_TRUE(row.isSuspended());
    EXPECT_TRUE(row.hasControllingTerminal());
    EXPECT_EQ(row.memory(), 300u * sysconf(_SC_PAGESIZE));
    EXPECT_EQ(row.footprint(), (2048u + 512u) * 1024u);
    EXPECT_EQ(row.diskReadBytes(), 4096u);
    EXPECT_EQ(row.diskWrittenBytes(), 8192u);
    EXPECT_TRUE(row.ports().empty());
    EXPECT_TRUE(row.portsIncomplete()); // no ports asked for
    const LiveProcess& foreign = s.processes()[1];
    EXPECT_EQ(foreign.directory(), "");
    EXPECT_FALSE(foreign.footprint());
    EXPECT_FALSE(foreign.diskReadBytes());
    EXPECT_FALSE(foreign.diskWrittenBytes());

    EXPECT_EQ(s.portsDate(), LiveSnapshot::distantPast);
    EXPECT_EQ(s.pressure(), MemoryPressureLevel::warning);
    EXPECT_TRUE(s.hardware());
    EXPECT_EQ(s.scanSeconds(), 0); // the injected uptime did not move
    EXPECT_FALSE(s.system().workloads);
    EXPECT_TRUE(s.system().processes.empty());
}

// Row texts and the labels derived from them are remembered per instance, yet every pass shows what the
// process says now: a new working folder, an exec (with its agent label), a new instance under the same id.
TEST_F(WorkloadCrafted, RowTextsFollowTheProcessFromPassToPass) {
    CraftedProcess p = mine(10, 0);
    p.writeTo(proc);
    WorkloadSampler sampler(sources());
    const auto only = [&] {
        const LiveSnapshot s = sampler.sample(false);
        EXPECT_EQ(s.processes().size(), 1u);
        return s.processes().empty() ? std::optional<LiveProcess>() : s.processes()[0];
    };
    std::optional<LiveProcess> row = only();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), "worker");
    EXPECT_FALSE(row->agent());

    CraftedProcess::relink(proc, "10/cwd", "/srv/elsewhere");
    row = only();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->directory(), "/srv/elsewhere");
    EXPECT_EQ(row->name(), "worker");

    p.name = "claude";
    p.exe = "/opt/tools/claude";
    p.cwd = "/srv/elsewhere";
    p.writeTo(proc);
    row = only();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), "claude");
    EXPECT_EQ(row->executable(), "/opt/tools/claude");
    EXPECT_EQ(row->agent(), "Claude");

    p.startTicks = 9000; // a new instance that cleared its name
    p.name = "";
    p.exe = "/usr/bin/worker";
    p.writeTo(proc);
    row = only();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), "Process 10");
    EXPECT_FALSE(row->agent());
    EXPECT_FALSE(row->cpu());
}

// An agent written for an interpreter shows only the interpreter as its executable and name: the rows know
// it by the script in its argument list, as the agent hook does.
TEST_F(WorkloadCrafted, InterpretersAreLabelledByTheScriptTheyRun) {
    using namespace std::string_literals;
    struct Case {
        int pid;
        const char* exe;
        const char* name;
        std::string cmdline;
        std::optional<std::string> agent;
    };
    const Case cases[] = {
        {20, "/usr/bin/node", "node", "node\0/usr/local/lib/node_modules/.bin/gemini\0-y\0"s, "Gemini CLI"},
        {21, "/usr/bin/node", "node", "/usr/bin/node\0--max-old-space-size=96\0/opt/gemini/bin/gemini\0"s,
         "Gemini CLI"},
        {22, "/usr/bin/python3.11", "python3", "python3\0-m\0aider\0"s, "Aider"},
        {23, "/home/someone/.bun/bin/bun", "bun", "bun\0run\0/w/opencode\0"s, "OpenCode"},
        {24, "/usr/bin/node", "node", "node\0/usr/lib/node_modules/npm/bin/npm-cli.js\0"s, std::nullopt},
        {25, "/usr/bin/bash", "bash", "bash\0/opt/gemini/bin/gemini\0"s, std::nullopt},
        {26, "/usr/bin/node", "node", ""s, std::nullopt}, // a kernel thread's empty list, or an unreadable one
    };
    for (const auto& c : cases) {
        CraftedProcess p = mine(c.pid, 0);
        p.exe = c.exe;
        p.name = c.name;
        p.cmdline = c.cmdline;
        p.writeTo(proc);
    }
    WorkloadSampler sampler(sources());
    const LiveSnapshot snapshot = sampler.sample(false);
    for (const auto& c : cases) {
        const LiveProcess* row = find(snapshot, c.pid);
        ASSERT_NE(row, nullptr) << c.pid;
        EXPECT_EQ(row->agent(), c.agent) << c.pid;
    }
    // The label is the program's: a later pass of the same program keeps it.
    EXPECT_EQ(find(sampler.sample(false), 20)->agent(), "Gemini CLI");
}

TEST_F(WorkloadCrafted, AFailedListingCountsOnce) {
    auto src = sources();
    src.procRoot = proc.path("missing");
    WorkloadSampler sampler(src);
    const LiveSnapshot s = sampler.sample(false);
    EXPECT_TRUE(s.processes().empty());
    EXPECT_EQ(s.unavailableProcesses(), 1);
    EXPECT_EQ(s.pressure(), MemoryPressureLevel::unavailable);
    EXPECT_FALSE(s.compressed());

    WorkloadSampler empty(sources()); // a tree that lists no process at all
    EXPECT_EQ(empty.sample(false).unavailableProcesses(), 1);
}

TEST_F(WorkloadCrafted, ScopedPassReadsOnlyTheGivenIdsInTheirOrder) {
    for (int pid : {20, 21, 22})
        mine(pid, 100).writeTo(proc);
    CraftedProcess foreign = mine(23, 100);
    foreign.uid = getuid() + 1;
    foreign.writeTo(proc);

    WorkloadSampler sampler(sources());
    const std::vector<int32_t> ids = {22, 20, 23, 99, 22};
    const LiveSnapshot first = sampler.sampleSelected(ids);
    ASSERT_EQ(first.processes().size(), 3u);
    EXPECT_EQ(first.processes()[0].id().pid, 22);
    EXPECT_EQ(first.processes()[1].id().pid, 20);
    EXPECT_EQ(first.processes()[2].id().pid, 22); // asked twice, read twice
    EXPECT_EQ(first.unavailableProcesses(), 2);   // another user's, and one that does not exist
    for (const auto& p : first.processes()) {
        EXPECT_FALSE(p.cpu());
        EXPECT_TRUE(p.ports().empty());
        EXPECT_FALSE(p.portsIncomplete());
    }
    EXPECT_EQ(first.portsDate(), LiveSnapshot::distantPast);

    // 23 becomes this user's and 99 appears: both stay unavailable. 20 is reused by a new process.
    clock->advance(1);
    foreign.uid = getuid();
    foreign.writeTo(proc);
    mine(99, 0).writeTo(proc);
    CraftedProcess reused = mine(20, 100);
    reused.startTicks = 7777;
    reused.writeTo(proc);
    mine(22, 100 + sysconf(_SC_CLK_TCK) / 4).writeTo(proc);
    const LiveSnapshot second = sampler.sampleSelected(ids);
    ASSERT_EQ(second.processes().size(), 2u);
    EXPECT_EQ(second.unavailableProcesses(), 3);
    ASSERT_TRUE(second.processes()[0].cpu());
    EXPECT_NEAR(*second.processes()[0].cpu(), 25, 1e-9);

    clock->advance(1);
    EXPECT_EQ(sampler.sampleSelected(ids).unavailableProcesses(), 3);

    sampler.resetMeasurementWindow();
    const LiveSnapshot afterReset = sampler.sampleSelected(ids);
    EXPECT_EQ(afterReset.processes().size(), 5u);
    EXPECT_EQ(afterReset.unavailableProcesses(), 0);

    const LiveSnapshot empty = sampler.sampleSelected({});
    EXPECT_TRUE(empty.processes().empty());
    EXPECT_EQ(empty.unavailableProcesses(), 0);
    EXPECT_TRUE(empty.hardware());
}

// ---- This machine, with real children.

// The rate the sampler reports lies within what the child really got between the two passes; on a busy
// machine a spinner may get well under a whole core, and the reading must say so.
void expectAgreement(double reported, const test::ShareBounds& real) {
    EXPECT_TRUE(real.contains(reported))
        << "reported " << reported << "%, really between " << real.low << "% and " << real.high << "%";
}

TEST(WorkloadLive, ProcessorUseAgreesWithWhatTheChildrenDo) {
    TestChild spinner(TestChild::Kind::spin);
    TestChild sleeper(TestChild::Kind::sleep);
    WorkloadSampler sampler;
    const test::ShareMark a = test::shareMark(spinner.pid());
    const std::optional<LiveSnapshot> first = sampler.sample(false);
    const test::ShareMark b = test::shareMark(spinner.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const test::ShareMark c = test::shareMark(spinner.pid());
    const std::optional<LiveSnapshot> second = sampler.sample(false);
    const test::ShareMark d = test::shareMark(spinner.pid());
    const test::ShareBounds real = test::shareBounds(a, b, c, d);
    ASSERT_NE(find(*first, spinner.pid()), nullptr);
    for (const auto& p : first->processes())
        EXPECT_FALSE(p.cpu()) << p.name();
    const LiveProcess* spin = find(*second, spinner.pid());
    const LiveProcess* sleep = find(*second, sleeper.pid());
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(sleep, nullptr);
    ASSERT_TRUE(spin->cpu());
    ASSERT_TRUE(sleep->cpu());
    // Whatever share of a core a loaded machine left the spinner, the reading must say that share.
    expectAgreement(*spin->cpu(), real);
    EXPECT_LT(*spin->cpu(), 110);
    EXPECT_LT(*sleep->cpu(), 5);
    EXPECT_EQ(spin->parent(), getpid());
    EXPECT_EQ(spin->uid(), getuid());
    EXPECT_TRUE(spin->footprint());
    EXPECT_GT(second->scanSeconds(), 0);
    EXPECT_EQ(second->compressed(),
              second->system().memory ? std::optional(second->system().memory->compressedBytes) : std::nullopt);
    EXPECT_EQ(second->pressure(), MemoryPressureReader::read());
    EXPECT_TRUE(second->hardware());

    // The scoped pass of the same sampler continues the same counters.
    const std::vector<int32_t> ids = {spinner.pid()};
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const test::ShareMark e = test::shareMark(spinner.pid());
    const std::optional<LiveSnapshot> scoped = sampler.sampleSelected(ids);
    const test::ShareBounds realScoped = test::shareBounds(c, d, e, test::shareMark(spinner.pid()));
    ASSERT_EQ(scoped->processes().size(), 1u);
    ASSERT_TRUE(scoped->processes()[0].cpu());
    expectAgreement(*scoped->processes()[0].cpu(), realScoped);
}

TEST(WorkloadLive, ScopedPassRefusesForeignGoneAndReusedIds) {
    WorkloadSampler sampler;
    TestChild child(TestChild::Kind::sleep);
    const int32_t pid = child.pid();
    const std::vector<int32_t> ids = {1, pid};
    const LiveSnapshot first = sampler.sampleSelected(ids);
    // Process 1 belongs to this user only when the tests run as root in a container of their own.
    const bool initIsMine = getuid() == 0;
    EXPECT_EQ(first.processes().size(), initIsMine ? 2u : 1u);
    child.stop();
    const LiveSnapshot second = sampler.sampleSelected(ids);
    EXPECT_EQ(second.unavailableProcesses(), initIsMine ? 1 : 2);
    EXPECT_EQ(find(second, pid), nullptr);
}

TEST(WorkloadLive, SocketRescansAtMostEvery30SecondsAndOnlyWhenAsked) {
    Date date = Date::fromReference(800000000);
    WorkloadSampler::Sources sources;
    sources.clock = std::make_shared<test::VariableClock>(&date); // the uptime stays real: processor readings
    WorkloadSampler sampler(sources);

    TestChild first = TestChild::listening();
    ASSERT_GT(first.port(), 0);
    const LiveSnapshot a = sampler.sample(true);
    EXPECT_EQ(a.portsDate(), date);
    const LiveProcess* listener = find(a, first.pid());
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->ports().size(), 1u);
    EXPECT_EQ(listener->ports()[0].port, first.port());
    EXPECT_EQ(listener->ports()[0].transport, "TCP");
    EXPECT_EQ(listener->ports()[0].address, "127.0.0.1");
    EXPECT_TRUE(listener->ports()[0].loopback);
    EXPECT_FALSE(listener->portsIncomplete());

    // 10 s later: the cache serves; a process started meanwhile has no list yet.
    TestChild second = TestChild::listening();
    const Date firstScan = date;
    date = date.adding(10);
    const LiveSnapshot b = sampler.sample(true);
    EXPECT_EQ(b.portsDate(), firstScan);
    EXPECT_EQ(find(b, first.pid())->ports(), listener->ports());
    ASSERT_NE(find(b, second.pid()), nullptr);
    EXPECT_TRUE(find(b, second.pid())->ports().empty());
    EXPECT_TRUE(find(b, second.pid())->portsIncomplete());

    // A wall clock set back delays the rescan but does not disturb processor readings.
    date = firstScan.adding(-5);
    const LiveSnapshot back = sampler.sample(true);
    EXPECT_EQ(back.portsDate(), firstScan);
    EXPECT_TRUE(find(back, first.pid())->cpu());

    date = firstScan.adding(30);
    const LiveSnapshot c = sampler.sample(true);
    EXPECT_EQ(c.portsDate(), date);
    ASSERT_EQ(find(c, second.pid())->ports().size(), 1u);
    EXPECT_EQ(find(c, second.pid())->ports()[0].port, second.port());

    // Not asking drops the cache; the next pass that asks rescans at once.
    date = date.adding(1);
    const LiveSnapshot d = sampler.sample(false);
    EXPECT_EQ(d.portsDate(), LiveSnapshot::distantPast);
    EXPECT_TRUE(find(d, first.pid())->ports().empty());
    EXPECT_TRUE(find(d, first.pid())->portsIncomplete());
    date = date.adding(1);
    const LiveSnapshot e = sampler.sample(true);
    EXPECT_EQ(e.portsDate(), date);
    EXPECT_EQ(find(e, first.pid())->ports().size(), 1u);

    // A scoped pass drops the cache too.
    const std::vector<int32_t> ids = {first.pid()};
    EXPECT_EQ(sampler.sampleSelected(ids).portsDate(), LiveSnapshot::distantPast);
    date = date.adding(1);
    EXPECT_EQ(sampler.sample(true).portsDate(), date);
}

TEST(WorkloadLive, PassesAndResetsFromSeveralThreads) {
    WorkloadSampler sampler;
    std::atomic<int> passes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                if (t == 2 && i % 2 == 0) sampler.resetMeasurementWindow();
                const LiveSnapshot s = t == 1 ? sampler.sampleSelected(std::vector<int32_t>{getpid()})
                                              : sampler.sample(i % 2 == 0);
                if (!s.processes().empty()) ++passes;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(passes.load(), 15);
}
