// The machine sample: processor ticks, memory headroom, swap, the free-disk cache, the measurement window,
// over crafted trees and against this machine's own figures.

#include "sampling/live_system_sampler.hpp"

#include "common/user_folders.hpp"
#include "sampling/kernel_text.hpp"
#include "sampling_fixtures.hpp"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace pv;

namespace {

std::string cpuLines(uint64_t busy0, uint64_t idle0, uint64_t busy1, uint64_t idle1) {
    // user nice system idle iowait irq softirq steal: busy goes in user, idle in idle.
    return "cpu  0 0 0 0 0 0 0 0 0 0\ncpu0 " + std::to_string(busy0) + " 0 0 " + std::to_string(idle0) +
           " 0 0 0 7 0 0\ncpu1 " + std::to_string(busy1) + " 0 0 " + std::to_string(idle1) + " 0 0 0 7 0 0\n";
}

// Free and inactive memory that together exceed what is available: inactive anonymous memory cannot be
// reclaimed without swap, so only MemAvailable counts as headroom.
std::string meminfo(uint64_t totalKb, uint64_t freeKb, uint64_t availableKb, uint64_t inactiveKb,
                    const std::string& swap) {
    return "MemTotal:       " + std::to_string(totalKb) + " kB\nMemFree:        " + std::to_string(freeKb) +
           " kB\nMemAvailable:   " + std::to_string(availableKb) +
           " kB\nActive:          1000 kB\nInactive:       " + std::to_string(inactiveKb) +
           " kB\nActive(file):     100 kB\nInactive(file):   200 kB\nUnevictable:       0 kB\n" + swap +
           "SReclaimable:     0 kB\nSUnreclaim:       10 kB\nKernelStack:      10 kB\nPageTables:       10 "
           "kB\n";
}

class SystemCrafted : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeBootStat(proc, cpuLines(100, 900, 100, 900));
        proc.write("meminfo",
                   meminfo(1000, 200, 250, 600, "SwapTotal:      4000 kB\nSwapFree:       2500 kB\n"));
        proc.write("vmstat", "pswpin 10\npswpout 20\n");
    }
    LiveSystemSampler::Sources sources() {
        LiveSystemSampler::Sources s;
        s.procRoot = proc.root();
        s.sysRoot = sys.root();
        s.live = false;
        s.homeFolder = "/home/someone";
        s.clock = clock;
        s.freeSpace = [this](const std::string& folder) {
            ++queries;
            EXPECT_EQ(folder, "/home/someone");
            return freeAnswer;
        };
        return s;
    }
    test::CraftedTree proc;
    test::CraftedTree sys;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReference(1000), 1000, 1000);
    int queries = 0;
    std::optional<int64_t> freeAnswer = 123456789;
};

} // namespace

TEST(ProcessorTicks, SumsTheProcessorLines) {
    const auto t = LiveSystemSampler::processorTicks(
        "cpu  9 9 9 9 9 9 9 9 9 9\ncpu0 10 1 2 100 5 3 4 50 0 0\ncpu1 1 1 1 1\nintr 5\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->processors, 2);
    EXPECT_EQ(t->busy, 10u + 1 + 2 + 3 + 4 + 3);
    EXPECT_EQ(t->total, t->busy + 100 + 5 + 1);

    EXPECT_FALSE(LiveSystemSampler::processorTicks("cpu  1 2 3 4\nintr 5\n")); // no per-processor line
    EXPECT_FALSE(LiveSystemSampler::processorTicks("cpu0 1 2 3\nintr 5\n"));   // too few fields
    EXPECT_FALSE(LiveSystemSampler::processorTicks("cpu0 1 2 x 4\nintr 5\n")); // not a number
    EXPECT_FALSE(LiveSystemSampler::processorTicks("cpu0 1 2 3 4\ncpu1 1 2")); // cut in a line
    EXPECT_FALSE(
        LiveSystemSampler::processorTicks("cpu0 1 2 3 4\ncpu1 1 2 3 4\n", true)); // cut between lines
    EXPECT_TRUE(LiveSystemSampler::processorTicks("cpu0 1 2 3 4\ncpu1 1 2 3 4\n", false));
}

TEST(LiveSystemSamplerRules, HeadroomRatio) {
    EXPECT_FALSE(LiveSystemSampler::headroomRatio(10, 0));
    EXPECT_DOUBLE_EQ(*LiveSystemSampler::headroomRatio(500, 1000), 0.5);
    EXPECT_DOUBLE_EQ(*LiveSystemSampler::headroomRatio(1100, 1000), 1.0);
}

TEST(DiskCapacityCache, ReusesAValueOrItsAbsenceForAMinute) {
    DiskCapacityCache cache;
    int queries = 0;
    std::optional<int64_t> answer = 7;
    const auto query = [&] {
        ++queries;
        return answer;
    };
    for (int t = 0; t <= 110; t += 10)
        EXPECT_EQ(cache.value(Date::fromReference(t), query), 7);
    EXPECT_EQ(queries, 2); // at 0 s and 60 s

    answer = std::nullopt;
    EXPECT_FALSE(cache.value(Date::fromReference(120), query));
    answer = 9;
    EXPECT_FALSE(cache.value(Date::fromReference(150), query)); // the absence is reused too
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(cache.value(Date::fromReference(100), query), 9); // a clock set back asks again
    EXPECT_EQ(queries, 4);
}

TEST_F(SystemCrafted, ASampleFromTheFiles) {
    LiveSystemSampler sampler(sources());
    const SystemSample first = sampler.sample(false);
    EXPECT_EQ(first.timestamp, clock->now());
    EXPECT_FALSE(first.usedCPUCores); // no previous ticks yet
    ASSERT_TRUE(first.memory);
    EXPECT_FALSE(first.memory->swapInBytesPerSecond);
    ASSERT_TRUE(first.memoryHeadroomRatio);
    EXPECT_DOUBLE_EQ(*first.memoryHeadroomRatio, 0.25); // MemAvailable, not MemFree + Inactive (0.8)
    EXPECT_EQ(first.swapUsedBytes, 1500u * 1024);
    EXPECT_EQ(first.diskFreeBytes, 123456789);
    EXPECT_EQ(first.thermal, ThermalCondition::unavailable);
    EXPECT_TRUE(first.processes.empty());
    EXPECT_FALSE(first.samplerCPUCores);
    EXPECT_FALSE(first.workloads);
    EXPECT_TRUE(first.power);
    EXPECT_FALSE(first.incident);
    EXPECT_FALSE(first.responsiveness);

    // Two processors: the first busy for 50 of 100 ticks, the second for 100 of 100.
    test::writeBootStat(proc, cpuLines(150, 950, 200, 900));
    proc.write("vmstat", "pswpin 12\npswpout 20\n");
    clock->advance(2);
    const SystemSample second = sampler.sample(false);
    ASSERT_TRUE(second.usedCPUCores);
    EXPECT_DOUBLE_EQ(*second.usedCPUCores, 150.0 / 200.0 * 2);
    ASSERT_TRUE(second.memory);
    EXPECT_TRUE(second.memory->swapInBytesPerSecond);

    // Counters that went back give nothing; the next sample measures from them.
    test::writeBootStat(proc, cpuLines(10, 10, 10, 10));
    EXPECT_FALSE(sampler.sample(false).usedCPUCores);
    test::writeBootStat(proc, cpuLines(20, 10, 10, 20));
    EXPECT_DOUBLE_EQ(*sampler.sample(false).usedCPUCores, 0.5 * 2);
    EXPECT_EQ(queries, 1);
}

TEST_F(SystemCrafted, UnreadableSourcesLeaveTheirFieldsAbsent) {
    proc.write("meminfo", meminfo(0, 300, 250, 200, "")); // physical memory 0, no swap lines
    proc.remove("stat");
    freeAnswer = std::nullopt;
    LiveSystemSampler sampler(sources());
    const SystemSample s = sampler.sample(false);
    EXPECT_FALSE(s.usedCPUCores);
    EXPECT_FALSE(s.memoryHeadroomRatio);
    EXPECT_FALSE(s.swapUsedBytes);
    EXPECT_FALSE(s.diskFreeBytes);
    EXPECT_TRUE(s.memory);

    // A kernel without MemAvailable (before 3.14) gives no headroom rather than a guess.
    std::string old = meminfo(1000, 300, 250, 200, "");
    old.erase(old.find("MemAvailable"), old.find("Active:") - old.find("MemAvailable"));
    proc.write("meminfo", old);
    EXPECT_FALSE(sampler.sample(false).memoryHeadroomRatio);
}

TEST_F(SystemCrafted, ResetStartsANewWindow) {
    LiveSystemSampler sampler(sources());
    sampler.sample(false);
    test::writeBootStat(proc, cpuLines(150, 950, 200, 900));
    clock->advance(2);
    ASSERT_TRUE(sampler.sample(false).usedCPUCores);
    EXPECT_EQ(queries, 1);

    sampler.resetMeasurementWindow();
    clock->advance(2);
    const SystemSample after = sampler.sample(false);
    EXPECT_FALSE(after.usedCPUCores);
    ASSERT_TRUE(after.memory);
    EXPECT_FALSE(after.memory->rateIntervalSeconds);
    EXPECT_EQ(queries, 2); // free space asked afresh
}

TEST_F(SystemCrafted, WithProcessesTheAttributionIsIncluded) {
    test::CraftedProcess{.pid = 77, .utime = 0, .stime = 0, .uid = getuid()}.writeTo(proc);
    LiveSystemSampler sampler(sources());
    const SystemSample first = sampler.sample();
    ASSERT_TRUE(first.workloads);
    EXPECT_TRUE(first.workloads->empty());
    clock->advance(1);
    test::CraftedProcess{.pid = 77, .utime = 100, .stime = 0, .uid = getuid()}.writeTo(proc);
    const SystemSample second = sampler.sample(true);
    ASSERT_EQ(second.processes.size(), 1u);
    EXPECT_EQ(second.processes[0].id, 77);
    EXPECT_NEAR(second.processes[0].cpuCores, 100.0 / sysconf(_SC_CLK_TCK), 1e-9);
    ASSERT_TRUE(second.workloads);
    EXPECT_EQ(second.workloads->size(), 1u);
}

namespace {

double availableShare(std::string_view meminfoText) {
    return static_cast<double>(*KernelText::kibibyteBytes(meminfoText, "MemAvailable")) /
           static_cast<double>(*KernelText::kibibyteBytes(meminfoText, "MemTotal"));
}

double availableShareNow() {
    const auto text = KernelText::read("/proc/meminfo", 1 << 16);
    return text ? availableShare(*text) : -1;
}

} // namespace

// The sample says what the kernel says.
TEST(LiveSystemSamplerMachine, ReadingsMatchTheKernelsOwnFigures) {
    LiveSystemSampler sampler;
    sampler.sample(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the tick counters move
    const SystemSample s = sampler.sample(false);
    const auto text = KernelText::read("/proc/meminfo", 1 << 16);
    ASSERT_TRUE(text);

    const auto swapTotal = KernelText::kibibyteBytes(*text, "SwapTotal");
    const auto swapFree = KernelText::kibibyteBytes(*text, "SwapFree");
    ASSERT_TRUE(s.swapUsedBytes);
    const double swapUsed = static_cast<double>(*swapTotal - *swapFree);
    EXPECT_NEAR(static_cast<double>(*s.swapUsedBytes), swapUsed, 64.0 * 1024 * 1024);

    ASSERT_TRUE(s.memoryHeadroomRatio);
    EXPECT_NEAR(*s.memoryHeadroomRatio, availableShare(*text), 0.05);

    struct statvfs home {};
    ASSERT_EQ(statvfs(UserFolders::home().c_str(), &home), 0);
    ASSERT_TRUE(s.diskFreeBytes);
    EXPECT_NEAR(static_cast<double>(*s.diskFreeBytes), static_cast<double>(home.f_bavail) * home.f_frsize,
                512.0 * 1024 * 1024);

    ASSERT_TRUE(s.usedCPUCores);
    EXPECT_GE(*s.usedCPUCores, 0);
    EXPECT_LE(*s.usedCPUCores, static_cast<double>(sysconf(_SC_NPROCESSORS_CONF)) + 1e-9);
}

TEST(LiveSystemSamplerMachine, ASpinningChildShowsInTheCoresInUse) {
    LiveSystemSampler sampler;
    sampler.sample(false);
    test::TestChild spinner(test::TestChild::Kind::spin);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const SystemSample s = sampler.sample(false);
    ASSERT_TRUE(s.usedCPUCores);
    EXPECT_GE(*s.usedCPUCores, 0.6);
}

// A child holding a large resident allocation: its anonymous pages sit on the kernel's inactive list when
// newly touched, yet cannot be reclaimed without swap, so the headroom must not count them.
TEST(LiveSystemSamplerMachine, AResidentAllocationIsNotHeadroom) {
    const auto text = KernelText::read("/proc/meminfo", 1 << 16);
    ASSERT_TRUE(text);
    const double total = static_cast<double>(*KernelText::kibibyteBytes(*text, "MemTotal"));
    const double available = static_cast<double>(*KernelText::kibibyteBytes(*text, "MemAvailable"));
    // An eighth of what is available, at most 1 GiB: large against the tolerance, small for a shared machine.
    const std::size_t held = static_cast<std::size_t>(std::min(available / 8, 1024.0 * 1024 * 1024));
    test::TestChild holder = test::TestChild::holding(held);
    ASSERT_GT(holder.pid(), 0);

    LiveSystemSampler sampler;
    const double before = availableShareNow();
    const SystemSample s = sampler.sample(false);
    const double after = availableShareNow();
    ASSERT_TRUE(s.memoryHeadroomRatio);
    // What the kernel could give at that moment, and never the held bytes.
    EXPECT_GE(*s.memoryHeadroomRatio, std::min(before, after) - 0.002);
    EXPECT_LE(*s.memoryHeadroomRatio, std::max(before, after) + 0.002);
    EXPECT_LE(*s.memoryHeadroomRatio, 1.0 - static_cast<double>(held) / total + 0.002);
}
