/*
 * Compares the system clock with direct clock_gettime readings, and checks that a manual clock
 * shows just what it was given. Both report wall time, uptime and time since boot, and both have a
 * sleep that returns true when the wait ran its course and false when a stop was requested.
 */
#include "common/clock.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <stop_token>

namespace pv {
namespace {

double secondsOn(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(SystemClock, ReadsTheWallTheAwakeAndTheBootClocks) {
    const auto& clock = *Clock::system();
    // The readings before and after bracket the calls, so the checks hold however long the thread
    // is delayed in between.
    const double realBefore = secondsOn(CLOCK_REALTIME), monotonicBefore = secondsOn(CLOCK_MONOTONIC),
                 bootBefore = secondsOn(CLOCK_BOOTTIME);
    const Date now = clock.now();
    const double uptime = clock.uptime(), sinceBoot = clock.sinceBoot();
    const double realAfter = secondsOn(CLOCK_REALTIME), monotonicAfter = secondsOn(CLOCK_MONOTONIC),
                 bootAfter = secondsOn(CLOCK_BOOTTIME);
    // Date counts from 2001, so the way back to Unix seconds can round; near 1.7e9 neighbouring
    // doubles lie about 2.4e-7 apart, which the microsecond covers.
    EXPECT_GE(now.unixSeconds(), realBefore - 1e-6);
    EXPECT_LE(now.unixSeconds(), realAfter + 1e-6);
    EXPECT_GE(uptime, monotonicBefore);
    EXPECT_LE(uptime, monotonicAfter);
    EXPECT_GE(sinceBoot, bootBefore);
    EXPECT_LE(sinceBoot, bootAfter);
}

TEST(SystemClock, AWaitEndsAtOnceWhenStopIsRequested) {
    std::stop_source stop;
    // Requested before the wait starts, so no second thread is needed.
    stop.request_stop();
    const double before = Clock::system()->uptime();
    EXPECT_FALSE(Clock::system()->sleep(600, stop.get_token()));
    EXPECT_LT(Clock::system()->uptime() - before, 60); // never the 600 s asked for
    EXPECT_TRUE(Clock::system()->sleep(0.001, {}));
}

TEST(ManualClock, MovesOnlyWhenTold) {
    ManualClock clock(Date{100}, 20, 30);
    EXPECT_EQ(clock.now(), Date{100});
    EXPECT_EQ(clock.uptime(), 20);
    EXPECT_EQ(clock.sinceBoot(), 30);

    clock.advance(2.5);
    EXPECT_EQ(clock.now(), Date{102.5});
    EXPECT_EQ(clock.uptime(), 22.5);
    EXPECT_EQ(clock.sinceBoot(), 32.5);

    EXPECT_TRUE(clock.sleep(1, {}));
    EXPECT_EQ(clock.now(), Date{103.5});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(clock.sleep(1, stop.get_token()));
    EXPECT_EQ(clock.uptime(), 23.5) << "a stopped wait does not move the clock";

    // Each setter moves one reading alone and may move it backwards.
    clock.setNow(Date{5});
    clock.setUptime(6);
    clock.setSinceBoot(7);
    EXPECT_EQ(clock.now(), Date{5});
    EXPECT_EQ(clock.uptime(), 6);
    EXPECT_EQ(clock.sinceBoot(), 7);
}

} // namespace
} // namespace pv
