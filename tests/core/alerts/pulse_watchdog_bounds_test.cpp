#include "alerts/pulse_watchdog.hpp"

#include "alert_fixtures.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace pv {
namespace {

using test::GiB;
using test::Proc;

// Five hours of passes every 10 s on a machine where 50 busy processes start and end every minute (each runs for
// two minutes) beside 64 long-lived large ones, with a policy
// that keeps as much as it can: a two-hour cooldown and growth window, and a 30 s processor limit. What the
// watchdog holds must stay within its caps the whole time, and the caps must really be reached: the growth
// history fills after 85 minutes, and the run lasts more than twice the two-hour windows, so entries expire.
TEST(PulseWatchdogBounds, HoursOfChurnStayWithinTheCaps) {
    std::vector<LiveProcess> resident;
    for (int32_t pid = 2; pid < 66; ++pid)
        resident.push_back(Proc{.pid = pid, .name = "d" + std::to_string(pid), .cpu = 0.0,
                                .memory = 2 * GiB + static_cast<uint64_t>(pid)}
                               .build());
    struct Churner {
        LiveProcess process;
        int endsAtPass;
    };
    std::deque<Churner> churn; // oldest first
    int32_t nextPid = 10'000;

    PulseWatchdog watchdog;
    watchdog.policy.processSeconds = 30;
    watchdog.policy.cooldown = 7200;
    watchdog.policy.growthSeconds = 7200;

    constexpr int passes = 5 * 60 * 6;
    constexpr std::size_t windowCap = 256 * 3 + 2;
    std::size_t alerts = 0;
    std::size_t mostWindows = 0;
    for (int pass = 0; pass < passes; ++pass) {
        while (!churn.empty() && churn.front().endsAtPass <= pass)
            churn.pop_front();
        // 50 a minute: the count started so far follows pass * 50 / 6.
        while ((nextPid - 10'000) * 6 < (pass + 1) * 50) {
            const int32_t pid = nextPid++;
            churn.push_back({Proc{.pid = pid, .name = "job" + std::to_string(pid % 97), .cpu = 100.0,
                                  .memory = 64 << 20}
                                 .build(),
                             pass + 12});
        }
        std::vector<LiveProcess> processes = resident;
        for (const Churner& c : churn)
            processes.push_back(c.process);
        SystemSample system;
        system.usedCPUCores = 1;
        const Date date{800'000'000.0 + pass * 10.0};
        const LiveSnapshot snapshot(date, std::move(processes), system, MemoryPressureLevel::normal,
                                    std::nullopt, 0, LiveSnapshot::distantPast, 0.1, std::nullopt);
        alerts += watchdog.observe(snapshot, 8, {}).size();

        ASSERT_LE(watchdog.openWindowCount(), windowCap) << "pass " << pass;
        ASSERT_LE(watchdog.cooldownCount(), PulseWatchdog::maxCooldowns) << "pass " << pass;
        ASSERT_LE(watchdog.largestGrowthHistory(), PulseWatchdog::maxGrowthPoints) << "pass " << pass;
        mostWindows = std::max(mostWindows, watchdog.openWindowCount());
    }
    EXPECT_EQ(watchdog.cooldownCount(), PulseWatchdog::maxCooldowns);
    EXPECT_EQ(watchdog.largestGrowthHistory(), PulseWatchdog::maxGrowthPoints);
    EXPECT_GT(alerts, 10'000u);
    EXPECT_GT(mostWindows, 128u);
}

} // namespace
} // namespace pv
