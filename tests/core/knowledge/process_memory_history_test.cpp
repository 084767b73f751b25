#include "knowledge/process_memory_history.hpp"

#include "live_process_builder.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pv {
namespace {

using test::ProcessSpec;

constexpr std::uint64_t GiB = 1ULL << 30;

LiveProcess sized(std::uint64_t bytes, std::int32_t pid = 10) {
    return ProcessSpec{.pid = pid, .started = 1'000'000ULL * static_cast<std::uint64_t>(pid), .memory = bytes}
        .build();
}

ProcessMemoryTrend series(std::initializer_list<std::pair<double, std::uint64_t>> points, double gap = 65) {
    ProcessMemoryHistory history;
    for (const auto& [time, bytes] : points)
        history.observe({sized(bytes)}, time, gap);
    return history.trend(sized(0).id()).value_or(ProcessMemoryTrend{});
}

TEST(ProcessMemoryHistoryTest, GrowthNeedsSamplesTimeAndBothThresholds) {
    const auto grown = series({{0, GiB}, {30, GiB * 12 / 10}, {60, GiB * 13 / 10}});
    EXPECT_TRUE(grown.growing());
    EXPECT_EQ(grown.samples, 3);
    EXPECT_EQ(grown.first, GiB);
    EXPECT_EQ(grown.latest, GiB * 13 / 10);
    EXPECT_EQ(grown.peak, GiB * 13 / 10);
    EXPECT_DOUBLE_EQ(grown.seconds, 60);

    EXPECT_FALSE(series({{0, GiB}, {30, GiB * 12 / 10}, {59, GiB * 13 / 10}}).growing());
    EXPECT_FALSE(series({{0, 4 * GiB}, {30, 4 * GiB + GiB / 10}, {60, 4 * GiB + GiB * 3 / 10}}).growing());

    // Exactly 256 MiB counts, one byte less does not (and 256 MiB over 512 MiB is 1.5x).
    const std::uint64_t base = 512ULL << 20;
    EXPECT_TRUE(series({{0, base}, {30, base}, {60, base + 268'435'456}}).growing());
    EXPECT_FALSE(series({{0, base}, {30, base}, {60, base + 268'435'455}}).growing());

    // Two points make a trend, never a growing one.
    const auto two = series({{0, GiB}, {60, 3 * GiB}});
    EXPECT_EQ(two.samples, 2);
    EXPECT_FALSE(two.growing());

    ProcessMemoryTrend notANumber{GiB, 2 * GiB, 2 * GiB, std::numeric_limits<double>::quiet_NaN(), 5};
    EXPECT_FALSE(notANumber.growing());
}

TEST(ProcessMemoryHistoryTest, DeltaIsSignedAndCapped) {
    EXPECT_EQ((ProcessMemoryTrend{5, 3, 5, 1, 2}.delta()), -2);
    EXPECT_EQ((ProcessMemoryTrend{0, std::numeric_limits<std::uint64_t>::max(), 0, 1, 2}.delta()),
              std::numeric_limits<std::int64_t>::max());
}

TEST(ProcessMemoryHistoryTest, SeriesRestartsAfterGapsAndRepeats) {
    ProcessMemoryHistory history;
    history.observe({sized(GiB)}, 0, 30);
    EXPECT_FALSE(history.trend(sized(0).id())); // a single point gives no trend
    history.observe({sized(GiB)}, 20, 30);
    history.observe({sized(GiB)}, 60, 30); // 40 s gap > 30 s
    EXPECT_FALSE(history.trend(sized(0).id()));

    EXPECT_EQ(series({{0, 1}, {20, 2}, {60, 3}}, 65).samples, 3);

    // The same time twice: the series restarts with the new point.
    history.observe({sized(2 * GiB)}, 70, 30);
    history.observe({sized(3 * GiB)}, 70, 30);
    history.observe({sized(4 * GiB)}, 80, 30);
    const auto trend = history.trend(sized(0).id());
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->samples, 2);
    EXPECT_EQ(trend->first, 3 * GiB);

    // A time that is not finite clears everything.
    history.observe({sized(GiB)}, std::numeric_limits<double>::infinity(), 30);
    EXPECT_EQ(history.seriesCount(), 0u);
}

TEST(ProcessMemoryHistoryTest, WindowAndPointLimits) {
    ProcessMemoryHistory history;
    for (int i = 0; i <= 150; ++i)
        history.observe({sized(static_cast<std::uint64_t>(i))}, 2.0 * i, 30);
    auto trend = history.trend(sized(0).id());
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->samples, 150);
    EXPECT_EQ(trend->first, 1u);
    EXPECT_EQ(trend->latest, 150u);

    // Points more than 300 s before the newest are dropped; exactly 300 s stays.
    ProcessMemoryHistory window;
    for (const double t :
         {0.0, 25.0, 50.0, 75.0, 100.0, 125.0, 150.0, 175.0, 200.0, 225.0, 250.0, 275.0, 300.0, 325.0})
        window.observe({sized(static_cast<std::uint64_t>(t))}, t, 30);
    trend = window.trend(sized(0).id());
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->first, 25u);
    EXPECT_DOUBLE_EQ(trend->seconds, 300);
}

TEST(ProcessMemoryHistoryTest, KeepsTheLargestProcessesOnly) {
    std::vector<LiveProcess> processes;
    for (int pid = 1; pid <= 511; ++pid)
        processes.push_back(sized(static_cast<std::uint64_t>(10'000 - pid), pid));
    // Equal memory ranks by pid: 900 beats 901 for the last place.
    processes.push_back(sized(5'000, 901));
    processes.push_back(sized(5'000, 900));
    ProcessMemoryHistory history;
    history.observe(processes, 0, 30);
    history.observe(processes, 1, 30);
    EXPECT_EQ(history.seriesCount(), 512u);
    EXPECT_TRUE(history.trend(sized(0, 1).id()));
    EXPECT_TRUE(history.trend(sized(0, 900).id()));
    EXPECT_FALSE(history.trend(sized(0, 901).id()));

    // A process that drops out loses its series; no processes at all empties the history.
    history.observe({sized(5, 1)}, 2, 30);
    EXPECT_EQ(history.seriesCount(), 1u);
    history.observe({}, 3, 30);
    EXPECT_EQ(history.seriesCount(), 0u);
}

} // namespace
} // namespace pv
