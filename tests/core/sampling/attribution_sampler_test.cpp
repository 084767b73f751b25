// Processor attribution over a crafted proc tree (ticks in stat) and over this machine.

#include "sampling/attribution_sampler.hpp"

#include "sampling_fixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pv;
using test::CraftedProcess;

namespace {

// Ticks of processor time that make `percent` of one core over `seconds`.
uint64_t ticksFor(double percent, double seconds) {
    return static_cast<uint64_t>(percent / 100 * seconds * static_cast<double>(sysconf(_SC_CLK_TCK)) + 0.5);
}

class AttributionCrafted : public ::testing::Test {
protected:
    void SetUp() override { test::writeBootStat(tree); }
    AttributionSampler sampler() {
        return AttributionSampler(tree.root(), false, clock);
    }
    void put(int pid, uint64_t ticks, const std::string& name = "worker") {
        CraftedProcess{
            .pid = pid, .name = name, .utime = ticks, .stime = 0, .uid = getuid(), .exe = "/usr/bin/" + name}
            .writeTo(tree);
    }
    test::CraftedTree tree;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date{}, 100);
};

} // namespace

TEST_F(AttributionCrafted, RatesNeedTwoReadsBetweenATenthAndSixSeconds) {
    put(5, 100);
    auto s = sampler();
    auto first = s.read();
    EXPECT_TRUE(first.processes.empty());
    EXPECT_TRUE(first.workloads.empty());
    EXPECT_FALSE(first.samplerCPUCores);

    clock->advance(1);
    put(5, 100 + ticksFor(25, 1));
    auto second = s.read();
    ASSERT_EQ(second.processes.size(), 1u);
    EXPECT_EQ(second.processes[0].id, 5);
    EXPECT_EQ(second.processes[0].name, "worker");
    EXPECT_NEAR(second.processes[0].cpuCores, 0.25, 1e-9);
    ASSERT_EQ(second.workloads.size(), 1u);
    EXPECT_NEAR(second.workloads[0].cpuCores, 0.25, 1e-9);

    clock->advance(8); // too far apart
    put(5, 200);
    EXPECT_TRUE(s.read().workloads.empty());
    clock->advance(0.05); // too close
    put(5, 300);
    EXPECT_TRUE(s.read().workloads.empty());
    clock->advance(1);
    put(5, 250); // processor time went back
    EXPECT_TRUE(s.read().workloads.empty());

    s.resetCounters();
    clock->advance(1);
    EXPECT_TRUE(s.read().workloads.empty());
}

TEST_F(AttributionCrafted, TopProcessesAreTheBusiestSixteenInListingOrderOnTies) {
    for (int pid = 1; pid <= 21; ++pid)
        put(pid, 0, "p" + std::to_string(pid));
    auto s = sampler();
    s.read();
    clock->advance(1);
    for (int pid = 1; pid <= 20; ++pid)
        put(pid, ticksFor(pid <= 4 ? 50 : 10 + pid, 1), "p" + std::to_string(pid));
    put(21, 0, "p21"); // idle: no top entry
    const auto r = s.read();
    ASSERT_EQ(r.processes.size(), 16u);
    EXPECT_EQ(r.processes[0].id, 1); // the four at 50 % keep their listing order
    EXPECT_EQ(r.processes[1].id, 2);
    EXPECT_EQ(r.processes[2].id, 3);
    EXPECT_EQ(r.processes[3].id, 4);
    EXPECT_EQ(r.processes[4].id, 20);
    EXPECT_EQ(r.workloads.size(), 21u); // every process with a reading, idle ones too
}

TEST_F(AttributionCrafted, AProcessBelowHalfAPercentStillCountsInItsWorkload) {
    put(8, 0);
    auto s = sampler();
    s.read();
    clock->advance(5);
    put(8, ticksFor(0.4, 5)); // 2 ticks at 100 a second
    const auto r = s.read();
    EXPECT_TRUE(r.processes.empty());
    ASSERT_EQ(r.workloads.size(), 1u);
    EXPECT_NEAR(r.workloads[0].cpuCores, 0.004, 1e-9);
}

TEST(AttributionLive, FindsASpinningChildAndItsOwnProcess) {
    test::TestChild spinner(test::TestChild::Kind::spin);
    AttributionSampler s;
    AttributionSampler::Reading r;
    const test::ShareBounds real = test::shareBoundsAcross(
        spinner.pid(), [&] { s.read(); }, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); },
        [&] { r = s.read(); });
    const auto it = std::find_if(r.processes.begin(), r.processes.end(),
                                 [&](const ProcessObservation& o) { return o.id == spinner.pid(); });
    // What the spinner really got of its core: all of it on an idle machine, less on a loaded one, where
    // busier processes may leave it out of the top list.
    if (it == r.processes.end()) {
        const bool full = r.processes.size() == AttributionSampler::topProcessCount;
        EXPECT_TRUE(real.low < AttributionSampler::topProcessMinimumPercent ||
                    (full && real.low <= r.processes.back().cpuCores * 100))
            << "the spinner got at least " << real.low << "% and is missing";
    } else {
        EXPECT_TRUE(real.contains(it->cpuCores * 100))
            << "reported " << it->cpuCores * 100 << "%, really between " << real.low << "% and " << real.high
            << "%";
        EXPECT_LT(it->cpuCores, 1.1);
        EXPECT_EQ(it->parentID, getpid());
    }
    ASSERT_TRUE(r.samplerCPUCores);
    EXPECT_GE(*r.samplerCPUCores, 0);
    EXPECT_LE(r.workloads.size(), AttributionSampler::workloadCount);
}
