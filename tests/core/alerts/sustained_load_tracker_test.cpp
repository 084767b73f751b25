/*
 * Replays timed snapshots through a SustainedLoadTracker and compares the alerts of each pass,
 * written as short texts, with a table. A Timeline row holds the passes, the expected alerts and
 * any policy, mutes or resets, and run feeds it to a tracker of its own, so state carries over
 * between passes but not between rows. The last two tests drive the tracker by hand, for passes
 * that cannot be dated, for needsCloserLook and for the single-alert observe. Times are in seconds
 * and mostly 30 s apart.
 */
#include "alerts/sustained_load_tracker.hpp"

#include "timeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace pv {
namespace {

using test::every;
using test::Proc;
using test::Snap;

// Takes cores and stores percent of one core, so hog(4) has a cpu of 400. The pid differs from
// that of other, which keeps the two workloads apart when both are in one pass.
Proc hog(double cores, uint64_t memory = 0) {
    return Proc{.pid = 10, .name = "hog", .cpu = cores * 100, .memory = memory};
}
Proc other(double cores, uint64_t memory = 0) {
    return Proc{.pid = 20, .name = "other", .cpu = cores * 100, .memory = memory};
}
// The default of 6.4 is 80 % of the 8 cores that run passes in, just enough to count as high. The
// used cores are set apart from the processes and need not equal their sum.
Snap busy(double t, double used = 6.4, std::vector<Proc> processes = {}) {
    return Snap{.seconds = t, .processes = std::move(processes), .usedCores = used};
}
// One used core of 8 is far below the high mark, so these passes can raise memory alerts only.
Snap pressed(double t, MemoryPressureLevel pressure = MemoryPressureLevel::warning,
             std::vector<Proc> processes = {}) {
    return Snap{.seconds = t, .processes = std::move(processes), .usedCores = 1, .pressure = pressure};
}
// Keeps the parts in the order given and never sorts by time; the timeline whose clock goes back
// depends on that.
std::vector<Snap> join(std::initializer_list<std::vector<Snap>> parts) {
    std::vector<Snap> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The tables fill this by position, so the order of the fields matters: a row that needs only
// mutes or resets writes {} for the fields before them.
struct Timeline {
    const char* name;
    std::vector<Snap> passes;
    std::map<double, std::string> alerts; // by pass time; every other pass raises nothing
    LoadAlertPolicy policy{};
    IgnoredKeys muted{};
    std::set<double> resetBefore{};
};

void run(const Timeline& timeline) {
    SustainedLoadTracker tracker(timeline.policy);
    for (const Snap& pass : timeline.passes) {
        // The reset comes before the pass of the same time is observed, so that pass is the first
        // reading of the new run.
        if (timeline.resetBefore.contains(pass.seconds)) tracker.reset();
        const auto alerts = tracker.observeAll(pass.build(), 8, timeline.muted);
        // Finds the time by exact equality of doubles, which holds because the passes and the
        // table use the same whole seconds.
        const auto expected = timeline.alerts.find(pass.seconds);
        EXPECT_EQ(test::describe(alerts), expected == timeline.alerts.end() ? "" : expected->second)
            << timeline.name << ", pass at " << pass.seconds;
    }
}

TEST(SustainedLoadTracker, ProcessorRuns) {
    // At 30 s steps, 120 s gives five readings (0, 30, 60, 90, 120) where the default 90 s gives
    // four. That allows a leader of 4 in 5, or 80 %, to be set against one of 3 in 4, or 75 %,
    // which is too few.
    LoadAlertPolicy fiveReadings;
    fiveReadings.cpuSeconds = 120;
    // A run must span 90 s without a break, counted from its first high reading. In the row with
    // bad readings the breaks at 60, 150 and 210 leave stretches of 30, 30 and 90 s, so only the
    // one from 240 alerts. For the share of a leader, 1.85 of 6.4 cores is 28.9 % and too little,
    // while 3 of 6.4 is 47 % and enough.
    const Timeline timelines[] = {
        {"6.4 of 8 cores is high and 90 s of it alerts",
         every(0, 90, 30, [](double t) { return busy(t); }),
         {{90, "cpu since 0"}}},
        {"6.39 is not high and breaks the run",
         {busy(0), busy(30), busy(60, 6.39), busy(90), busy(120), busy(150), busy(180)},
         {{180, "cpu since 90"}}},
        {"a 66 s pause restarts the run with the later reading",
         {busy(0), busy(30), busy(96), busy(126), busy(156), busy(186)},
         {{186, "cpu since 96"}}},
        {"a 65 s pause does not", {busy(0), busy(65), busy(130)}, {{130, "cpu since 0"}}},
        {"a second snapshot with the same date restarts the run",
         {busy(0), busy(30), busy(30), busy(60), busy(90), busy(120)},
         {{120, "cpu since 30"}}},
        {"a missing, negative or non-finite reading breaks the run",
         {busy(0), busy(30), Snap{.seconds = 60, .usedCores = std::nullopt}, busy(90), busy(120),
          busy(150, -1), busy(180), busy(210, std::numeric_limits<double>::infinity()), busy(240), busy(270),
          busy(300), busy(330)},
         {{330, "cpu since 240"}}},
        {"a leader of 4 of 5 readings, the last among them, is named",
         {busy(0, 6.4, {hog(4), other(1)}), busy(30, 6.4, {hog(1), other(4)}), busy(60, 6.4, {hog(4), other(1)}),
          busy(90, 6.4, {hog(4), other(1)}), busy(120, 6.4, {hog(4), other(1)})},
         {{120, "cpu since 0 by hog"}},
         fiveReadings},
        {"a leader of 3 of 4 readings is not",
         {busy(0, 6.4, {hog(4), other(1)}), busy(30, 6.4, {hog(1), other(4)}), busy(60, 6.4, {hog(4), other(1)}),
          busy(90, 6.4, {hog(4), other(1)})},
         {{90, "cpu since 0"}}},
        {"29 % of the reading makes no leader; the run still counts",
         every(0, 90, 30, [](double t) { return busy(t, 6.4, {hog(1.85), other(0.2)}); }),
         {{90, "cpu since 0"}}},
        {"equal workloads: the one met first leads",
         every(0, 90, 30, [](double t) { return busy(t, 6.4, {other(3), hog(3)}); }),
         {{90, "cpu since 0 by other"}}},
        {"a muted leader's readings do not count",
         every(0, 300, 30, [](double t) { return busy(t, 6.4, {hog(4)}); }),
         {},
         {},
         {"process:/usr/bin/hog"}},
        {"a run without a leader is not held back by mutes",
         every(0, 90, 30, [](double t) { return busy(t, 6.4, {hog(1)}); }),
         {{90, "cpu since 0"}},
         {},
         {"process:/usr/bin/hog"}},
    };
    for (const Timeline& timeline : timelines)
        run(timeline);
}

TEST(SustainedLoadTracker, MemoryRuns) {
    // In the second row the passes at 30, 90 and 150 each end the run, so 60 s are first reached
    // from 180 to 240. In the last row the processor run starts at 0 and the memory run at 30, so
    // their 90 s and 60 s both end at 90.
    const Timeline timelines[] = {
        {"Warning and Critical count; 60 s of them alerts",
         {pressed(0), pressed(30, MemoryPressureLevel::critical), pressed(60)},
         {{60, "memory since 0"}}},
        {"Unavailable, Unknown and Normal do not",
         {pressed(0), pressed(30, MemoryPressureLevel::unavailable), pressed(60),
          pressed(90, MemoryPressureLevel::unknown), pressed(120), pressed(150, MemoryPressureLevel::normal),
          pressed(180), pressed(210), pressed(240)},
         {{240, "memory since 180"}}},
        {"the leader's share is of the workloads' resident memory",
         every(0, 60, 30,
               [](double t) {
                   // Hog holds 700 of 1000, or 70 %, and neither workload uses any processor time,
                   // so only memory can make it the leader.
                   return pressed(t, MemoryPressureLevel::warning, {hog(0, 700), other(0, 300)});
               }),
         {{60, "memory since 0 by hog"}}},
        {"processor and memory alerts in one pass come processor first",
         {busy(0), Snap{.seconds = 30, .usedCores = 7, .pressure = MemoryPressureLevel::warning},
          Snap{.seconds = 60, .usedCores = 7, .pressure = MemoryPressureLevel::warning},
          Snap{.seconds = 90, .usedCores = 7, .pressure = MemoryPressureLevel::warning}},
         {{90, "cpu since 0; memory since 30"}}},
    };
    for (const Timeline& timeline : timelines)
        run(timeline);
}

TEST(SustainedLoadTracker, CooldownsOutliveResetsAndClockSteps) {
    const auto steady = [](double t) { return busy(t, 6.4, {hog(4)}); };
    // The alert at 90 empties the run, so the next one starts at 120 and is still growing when the
    // cooldown ends at 90 + 900 = 990. With a reset at 510 the run would be long enough at 600,
    // yet the alert still waits for 990.
    const Timeline timelines[] = {
        {"the next alert comes once 900 s have passed, from the run that kept growing",
         every(0, 1020, 30, steady),
         {{90, "cpu since 0 by hog"}, {990, "cpu since 120 by hog"}}},
        {"a reset empties the run but keeps the cooldown",
         every(0, 1020, 30, steady),
         {{90, "cpu since 0 by hog"}, {990, "cpu since 510 by hog"}},
         {},
         {},
         {510}},
        {"memory cools down on its own",
         join({every(0, 90, 30, steady), every(120, 180, 30,
                                               [](double t) {
                                                   // The memory alert at 180 comes only 90 s after the
                                                   // processor alert, well inside its 900 s.
                                                   return Snap{.seconds = t,
                                                               .pressure = MemoryPressureLevel::critical};
                                               })}),
         {{90, "cpu since 0 by hog"}, {180, "memory since 120"}}},
        {"a clock that went back restarts the run and does not hold the kind back",
         join({every(0, 90, 30, steady), every(-1000, -910, 30, steady)}),
         {{90, "cpu since 0 by hog"}, {-910, "cpu since -1000 by hog"}}},
    };
    for (const Timeline& timeline : timelines)
        run(timeline);
}

TEST(SustainedLoadTracker, BadPassesEmptyTheRuns) {
    SustainedLoadTracker tracker;
    EXPECT_TRUE(tracker.observeAll(busy(0).build(), 8, {}).empty());
    EXPECT_TRUE(tracker.observeAll(busy(30).build(), 8, {}).empty());
    EXPECT_TRUE(tracker.observeAll(busy(60).build(), 0, {}).empty()); // no cores: the runs empty
    // The pass at 30 is 60 s back, within the longest pause of 65 s, so only the emptying at 60
    // can keep this pass from alerting for a run since 0.
    EXPECT_TRUE(tracker.observeAll(busy(90).build(), 8, {}).empty());
    Snap undated = busy(120);
    undated.seconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(tracker.observeAll(undated.build(), 8, {}).empty());
    EXPECT_FALSE(tracker.needsCloserLook(Snap::at(120)));
    // Had the run from 90 survived the undated pass, 180 would alert, as the pause from 90 to 150
    // is again only 60 s.
    for (const double t : {150, 180, 210})
        EXPECT_TRUE(tracker.observeAll(busy(t).build(), 8, {}).empty());
    EXPECT_EQ(test::describe(tracker.observeAll(busy(240).build(), 8, {})), "cpu since 150");
}

TEST(SustainedLoadTracker, AsksForACloserLookWhileARunIsOpenAndFree) {
    SustainedLoadTracker tracker;
    EXPECT_FALSE(tracker.needsCloserLook(Snap::at(0)));
    tracker.observeAll(busy(0).build(), 8, {});
    EXPECT_TRUE(tracker.needsCloserLook(Snap::at(0)));
    // The pass at 90 raises an alert, which closes the run and starts the cooldown the checks
    // below rely on.
    for (const double t : {30, 60, 90})
        tracker.observeAll(busy(t).build(), 8, {});
    tracker.observeAll(busy(120).build(), 8, {}); // a new run while cooling down
    EXPECT_FALSE(tracker.needsCloserLook(Snap::at(120)));
    EXPECT_TRUE(tracker.needsCloserLook(Snap::at(990)));  // the cooldown has passed
    EXPECT_TRUE(tracker.needsCloserLook(Snap::at(50)));   // before the remembered alert
    tracker.reset();
    // At 990 the cooldown is over, so only the missing run can make this false.
    EXPECT_FALSE(tracker.needsCloserLook(Snap::at(990)));

    // observe gives the first alert only; the workload list may be handed in.
    SustainedLoadTracker both;
    const std::vector<LoadContributor> none;
    std::optional<LoadAlert> last;
    // Each pass overwrites last. Memory reaches its 60 s at the pass at 60 and then cools down, so
    // what remains after 90 is the processor alert.
    for (const double t : {0, 30, 60, 90})
        last =
            both.observe(Snap{.seconds = t, .usedCores = 7, .pressure = MemoryPressureLevel::warning}.build(),
                         8, {}, none);
    // Stops the test here if there is no alert, since the lines below dereference it.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind(), LoadAlert::Kind::cpu);
    EXPECT_EQ(last->usedCores(), 7.0);
    EXPECT_EQ(last->coreCount(), 8);
    EXPECT_EQ(last->pressure(), MemoryPressureLevel::warning);
    EXPECT_FALSE(last->detail());
}

} // namespace
} // namespace pv
