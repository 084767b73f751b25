/*
 * Feeds PulseWatchdog hand-made snapshots at chosen times and compares the alerts of each pass as
 * text. The watchdog keeps its windows and cooldowns between passes, so one instance must see a
 * timeline in order, and a new timeline needs a new instance. Small builders describe a workload
 * named hog at a given second, and run() plays whole timelines. The remaining tests call observe()
 * directly to check custom limits, mutes, the choice of candidates and the detail sentences.
 */
#include "alerts/pulse_watchdog.hpp"

#include "timeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace pv {
namespace {

using test::every;
using test::GiB;
using test::MiB;
using test::Proc;
using test::Snap;

// Processor use is given to Proc in percent of one core, so 0.85 cores become 85. The fixed pid
// and name make successive passes describe the same workload.
Proc hog(double cores, uint64_t memory = 0) {
    return Proc{.pid = 10, .name = "hog", .cpu = cores * 100, .memory = memory};
}
Snap with(double t, std::vector<Proc> processes) {
    return Snap{.seconds = t, .processes = std::move(processes)};
}
Snap hogAt(double t, double cores) {
    return with(t, {hog(cores)});
}
// Uses no processor time, so only the memory checks have something to react to.
Snap grows(double t, uint64_t memory) {
    return with(t, {hog(0, memory)});
}
// Appends the parts as given without sorting by time, which lets a timeline step back into the
// past.
std::vector<Snap> join(std::initializer_list<std::vector<Snap>> parts) {
    std::vector<Snap> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
// Memory rising in a straight line from `from` at 0 s to `to` at 300 s, a pass every 60 s.
std::vector<Snap> growth(double from, double to) {
    // For 0.8 to 1.4 GiB the pass at 60 s reads 0.8 + 0.6 * 60 / 300 = 0.92 GiB, cut to whole
    // bytes.
    return every(0, 300, 60, [=](double t) {
        return grows(t, static_cast<uint64_t>((from + (to - from) * t / 300) * static_cast<double>(GiB)));
    });
}

// One scenario: the passes in the order they are observed, and what each must raise.
struct Timeline {
    const char* name;
    std::vector<Snap> passes;
    // Looked up by exact equality of doubles, which works because the pass times are whole
    // seconds.
    std::map<double, std::string> alerts; // by pass time; every other pass raises nothing
    WatchdogPolicy policy{};
    // Times of passes that are preceded by a reset().
    std::set<double> resetBefore{};
};

void run(const Timeline& timeline) {
    PulseWatchdog watchdog;
    watchdog.policy = timeline.policy;
    for (const Snap& pass : timeline.passes) {
        // The reset has to come before the pass is observed, so that this pass opens the first new
        // window.
        if (timeline.resetBefore.contains(pass.seconds)) watchdog.reset();
        const auto alerts = watchdog.observe(pass.build(), 8, {});
        // A pass without an entry expects an empty text, so an alert too many fails just like a
        // missing one.
        const auto expected = timeline.alerts.find(pass.seconds);
        EXPECT_EQ(test::describe(alerts), expected == timeline.alerts.end() ? "" : expected->second)
            << timeline.name << ", pass at " << pass.seconds;
    }
}

// Changes the megabyte limit alone; the required relative growth stays at its default.
WatchdogPolicy withGrowthMB(int64_t megabytes) {
    WatchdogPolicy policy;
    policy.growthMB = megabytes;
    return policy;
}

TEST(PulseWatchdog, ProcessorWindows) {
    const auto steady = [](double t) { return hogAt(t, 0.85); };
    // An alert needs both enough time and enough readings. After the alert at 180 s a new window
    // opens at 240 s and is long enough by 420 s, but the 900 s cooldown holds it back until 180 +
    // 900 = 1080. Resets at 300 and 600 move the start of the window to 600 yet leave the cooldown
    // alone, so the second alert still comes at 1080. In the last timeline the clock jumps from
    // 120 back to -500, and the count starts there: -500 + 180 = -320.
    const Timeline timelines[] = {
        {"0.85 cores: three readings at 120 s, but 180 s are required",
         every(0, 180, 60, steady),
         {{180, "processCPU since 0 by hog"}}},
        {"exactly 0.8 cores is at the 80 % limit and counts",
         every(0, 180, 60, [](double t) { return hogAt(t, 0.8); }),
         {{180, "processCPU since 0 by hog"}}},
        {"with 60 s required the third reading alerts, not the second", every(0, 180, 60, steady),
         {{120, "processCPU since 0 by hog"}},
         [] {
             WatchdogPolicy policy;
             // The second reading, at 60 s, already spans the required time, so the alert waiting
             // until 120 s shows that three readings are needed as well.
             policy.processSeconds = 60;
             return policy;
         }()},
        {"a pass at 0.79 cores closes the window",
         {hogAt(0, 0.85), hogAt(60, 0.79), hogAt(120, 0.85), hogAt(180, 0.85), hogAt(240, 0.85), hogAt(300, 0.85)},
         {{300, "processCPU since 120 by hog"}}},
        {"passes 70 s apart restart every window", every(0, 1400, 70, steady), {}},
        {"after an alert the next comes at the first pass past the cooldown",
         every(0, 1140, 60, steady),
         {{180, "processCPU since 0 by hog"}, {1080, "processCPU since 240 by hog"}}},
        {"a reset in between does not let it repeat earlier",
         every(0, 1140, 60, steady),
         {{180, "processCPU since 0 by hog"}, {1080, "processCPU since 600 by hog"}},
         {},
         {300, 600}},
        {"a snapshot dated before the previous one restarts everything",
         join({every(0, 120, 60, steady), every(-500, -320, 60, steady)}),
         {{-320, "processCPU since -500 by hog"}}},
    };
    for (const Timeline& timeline : timelines)
        run(timeline);
}

TEST(PulseWatchdog, GrowthWindows) {
    const uint64_t half = GiB / 2;
    // Growth must pass a size and a relative limit, and the baseline must be 300 s old. 400 MiB on
    // top of 512 MiB is 78 % but too few megabytes; 1.0 to 1.4 GiB is about 410 MiB, above the
    // lowered limit, but only 40 %. In the drop cases 2 GiB to 3 GiB + 100 MiB is about 55 % and
    // alerts at 300 s. A drop one byte below half makes the 60 s reading the new baseline, which
    // is 300 s old only at 360 s.
    const Timeline timelines[] = {
        {"400 MiB in five minutes is below the default 512 MiB",
         every(0, 300, 60, [=](double t) { return grows(t, half + static_cast<uint64_t>(400 * MiB * t / 300)); }),
         {}},
        {"1.0 to 1.4 GiB is only 40 %, whatever the megabytes", growth(1.0, 1.4), {}, withGrowthMB(100)},
        {"0.8 to 1.4 GiB alerts once the baseline is 300 s old", growth(0.8, 1.4),
         {{300, "memoryGrowth since 0 by hog"}}},
        {"a drop to exactly half keeps the window",
         {grows(0, 2 * GiB), grows(60, GiB), grows(120, GiB), grows(180, 2 * GiB), grows(240, 5 * half),
          grows(300, 3 * GiB + 100 * MiB)},
         {{300, "memoryGrowth since 0 by hog"}}},
        {"a drop to an odd reading's half, rounded down, keeps the window",
         {grows(0, 2 * GiB + 1), grows(60, GiB), grows(120, GiB), grows(180, 2 * GiB), grows(240, 5 * half),
          grows(300, 3 * GiB + 100 * MiB)},
         {{300, "memoryGrowth since 0 by hog"}}},
        {"a drop below half restarts it from the lower value",
         {grows(0, 2 * GiB), grows(60, GiB - 1), grows(120, GiB), grows(180, 2 * GiB), grows(240, 5 * half),
          grows(300, 3 * GiB + 100 * MiB), grows(360, 3 * GiB + 100 * MiB)},
         {{360, "memoryGrowth since 60 by hog"}}},
        {"a helper starting inside an application restarts its growth window",
         join({every(0, 240, 60,
                     [](double t) {
                         // Reaches 0.5 + 0.003 * 300 = 1.4 GiB at 300 s, which would alert at that
                         // pass if the helper did not join in it.
                         return with(t, {Proc{.pid = 30, .name = "Editor",
                                              .executable = "/opt/Editor.app/Contents/MacOS/Editor",
                                              .memory = static_cast<uint64_t>((0.5 + 0.003 * t) * GiB)}});
                     }),
               every(300, 600, 60,
                     [](double t) {
                         const uint64_t main = static_cast<uint64_t>((0.5 + 0.003 * t) * GiB);
                         // The helper holds no memory, so the total keeps its straight line and
                         // only the change of members can restart the window. From 1.4 GiB at 300
                         // s to 2.3 GiB at 600 s is again enough to alert.
                         return with(t, {Proc{.pid = 30, .name = "Editor",
                                              .executable = "/opt/Editor.app/Contents/MacOS/Editor",
                                              .memory = main},
                                         Proc{.pid = 31, .parent = 30, .name = "Helper",
                                              .executable = "/opt/Editor.app/Contents/MacOS/Helper",
                                              .memory = 0}});
                     })}),
         {{600, "memoryGrowth since 300 by Editor"}}},
    };
    for (const Timeline& timeline : timelines)
        run(timeline);
}

TEST(PulseWatchdog, CustomLimitsTurnOnTheirOwnChecks) {
    WatchdogPolicy policy;
    // With no kinds chosen, a workload without a limit of its own is not checked: "other" is
    // heavier than hog in both respects and still raises nothing.
    policy.kinds = {};
    // 200 % means 2.0 cores and 8 means GiB; hog exceeds both with 2.1 cores and 9 GiB.
    policy.limits["process:/usr/bin/hog"] = WorkloadAlertLimit{"hog", 200, 8};
    const auto pass = [](double t) {
        return with(t, {hog(2.1, 9 * GiB), Proc{.pid = 20, .name = "other", .cpu = 300.0, .memory = 20 * GiB}});
    };
    PulseWatchdog watchdog;
    watchdog.policy = policy;
    std::vector<LoadAlert> alerts;
    // Each pass overwrites the result, so what remains are the alerts of the pass at 180 s.
    for (const double t : {0, 60, 120, 180})
        alerts = watchdog.observe(pass(t).build(), 8, {});
    EXPECT_EQ(test::describe(alerts), "processCPU since 0 by hog; largeMemory since 0 by hog");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].detail(), "2.1 cores now; threshold 2.0 cores. 100% process CPU means one core.");
    EXPECT_EQ(alerts[1].detail(), "Resident memory is above your 8 GiB limit. Memory pressure: Normal. Large "
                                  "memory use alone is not a fault.");

    // "largeMemory" alone checks every examined workload against the policy's limit, as entered.
    PulseWatchdog large;
    // 1100 GiB lies between the limit in use, 1024, and the one entered, 5000, so the alert itself
    // proves that the lower one was applied.
    large.policy.kinds = {LoadAlert::Kind::largeMemory};
    large.policy.memoryGB = 5000; // used as 1024 GiB, but the sentence names what the user wrote
    for (const double t : {0, 60, 120, 180})
        alerts = large.observe(with(t, {hog(0, 1100 * GiB)}).build(), 8, {});
    ASSERT_EQ(test::describe(alerts), "largeMemory since 0 by hog");
    EXPECT_EQ(alerts[0].detail(), "Resident memory is above your 5000 GiB limit. Memory pressure: Normal. Large "
                                  "memory use alone is not a fault.");
}

TEST(PulseWatchdog, MutedWorkloadsRaiseNothingAndLoseTheirWindows) {
    PulseWatchdog watchdog;
    // Muting goes by the ignore key, not by process id or name.
    const IgnoredKeys muted{"process:/usr/bin/hog"};
    watchdog.observe(hogAt(0, 1).build(), 8, {});
    watchdog.observe(hogAt(60, 1).build(), 8, {});
    EXPECT_EQ(watchdog.openWindowCount(), 2u); // processor and growth
    EXPECT_TRUE(watchdog.needsCloserLook());
    // Without the mute the pass at 180 s would alert, since hog has been busy since 0 s.
    for (const double t : {120, 180, 240, 300})
        EXPECT_TRUE(watchdog.observe(hogAt(t, 1).build(), 8, muted).empty());
    EXPECT_EQ(watchdog.openWindowCount(), 0u);
    EXPECT_FALSE(watchdog.needsCloserLook());
    // Unmuted, the count starts again.
    for (const double t : {360, 420, 480})
        EXPECT_TRUE(watchdog.observe(hogAt(t, 1).build(), 8, {}).empty());
    // 180 s after the first unmuted pass. Had the old window survived the mute, the pass at 360 s
    // would already have alerted.
    EXPECT_EQ(test::describe(watchdog.observe(hogAt(540, 1).build(), 8, {})), "processCPU since 360 by hog");
}

TEST(PulseWatchdog, AsksForACloserLookOnlyWhileAConditionBuildsUp) {
    PulseWatchdog watchdog;
    watchdog.observe(grows(0, GiB).build(), 8, {});
    EXPECT_FALSE(watchdog.needsCloserLook()); // growth windows alone never ask
    // hog uses a full core from here on, so its window starts at 60 s and alerts at 240 s.
    watchdog.observe(hogAt(60, 1).build(), 8, {});
    EXPECT_TRUE(watchdog.needsCloserLook());
    for (const double t : {120, 180, 240})
        watchdog.observe(hogAt(t, 1).build(), 8, {});
    EXPECT_FALSE(watchdog.needsCloserLook()); // alerted at 240; the new window cools down
    // A bad pass forgets everything and raises nothing.
    EXPECT_TRUE(watchdog.observe(hogAt(300, 1).build(), 0, {}).empty());
    EXPECT_EQ(watchdog.openWindowCount(), 0u);
    Snap undated = hogAt(0, 1);
    // A date that is not finite cannot be placed in a window, so this pass too raises nothing and
    // leaves nothing building up.
    undated.seconds = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(watchdog.observe(undated.build(), 8, {}).empty());
    EXPECT_FALSE(watchdog.needsCloserLook());
}

// 300 workloads, all with a custom limit and all equally busy: the 128 lowest process ids by their limits,
// then the first 64 met by processor and by memory, every run the same.
TEST(PulseWatchdog, CandidatesAreBoundedAndChosenInAFixedOrder) {
    WatchdogPolicy policy;
    std::vector<Proc> processes;
    // Listed from the highest pid down, so the lowest ids and the first ones met lie at opposite
    // ends and the two rules cannot be confused.
    for (int32_t pid = 1299; pid >= 1000; --pid) {
        const std::string name = "w" + std::to_string(pid);
        processes.push_back(Proc{.pid = pid, .name = name, .cpu = 50.0, .memory = GiB});
        // Half a core is far above 1 %, so each examined workload raises a processor alert, while
        // 1 GiB stays far below 1024 GiB. The alerts therefore show which workloads were examined.
        policy.limits["process:/usr/bin/" + name] = WorkloadAlertLimit{name, 1, 1024};
    }
    PulseWatchdog watchdog;
    watchdog.policy = policy;
    std::vector<LoadAlert> alerts;
    for (const double t : {0, 60, 120, 180})
        alerts = watchdog.observe(with(t, processes).build(), 8, {});
    std::set<int32_t> alerted;
    for (const LoadAlert& alert : alerts)
        if (alert.kind() == LoadAlert::Kind::processCPU) alerted.insert(alert.contributor()->owner().id().pid);
    std::set<int32_t> expected;
    // The first 128 places, pids 1000 to 1127, go to custom limits.
    for (int32_t pid = 1000; pid < 1128; ++pid)
        expected.insert(pid);
    // All are equally busy and equally large, so processor and memory both pick the first 64 met,
    // 1299 down to 1236. The picks coincide and give 192 workloads in total; the 108 between them
    // are left out.
    for (int32_t pid = 1236; pid < 1300; ++pid)
        expected.insert(pid);
    EXPECT_EQ(alerted, expected);
    // Windows in the grouping's order: the highest process id was met first.
    EXPECT_EQ(alerts.front().contributor()->owner().id().pid, 1299);
}

TEST(PulseWatchdog, DetailTexts) {
    // Runs a busy process until the alert is due and returns its sentence. "none" stands for no
    // alert, which also avoids reading the front of an empty list. The 0.86 cores appear rounded
    // as 0.9.
    const auto cpuDetail = [](const std::string& name) {
        PulseWatchdog watchdog;
        std::vector<LoadAlert> alerts;
        for (const double t : {0, 60, 120, 180})
            alerts = watchdog.observe(with(t, {Proc{.pid = 10, .name = name, .cpu = 86.0}}).build(), 8, {});
        return alerts.empty() ? std::string("none") : alerts.front().detail().value_or("");
    };
    const std::string plain = "0.9 cores now; threshold 0.8 cores. 100% process CPU means one core.";
    EXPECT_EQ(cpuDetail("hog"), plain);
    // The extra sentence depends on the exact name; a capital K is enough to lose it.
    EXPECT_EQ(cpuDetail("kernel_task"),
              plain + " kernel_task can be responding to thermal conditions rather than causing them.");
    EXPECT_EQ(cpuDetail("Kernel_task"), plain);

    // C-style numbers keep their point in any locale; byte counts follow it.
    const char* previous = std::getenv("LC_ALL");
    // Copied at once, because changing the environment may invalidate the pointer that getenv
    // returned. After that the pointer is only compared with null.
    const std::string saved = previous ? previous : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(cpuDetail("hog"), plain);
    PulseWatchdog watchdog;
    std::vector<LoadAlert> alerts;
    // The baseline of 0.8 GiB is 819.2 MiB, which the German locale writes with a comma. The loop
    // ends on the pass at 300 s, the one that alerts.
    for (const Snap& pass : growth(0.8, 1.4))
        alerts = watchdog.observe(pass.build(), 8, {});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].detail(),
              "Resident memory grew from 819,2 MiB to 1,4 GiB. Growth is observed, not proof of a memory leak.");
    // A variable that was not set before is removed again rather than left empty, so later tests
    // see the environment they started with.
    if (previous)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");

    const LoadAlert& alert = alerts[0];
    // hog itself uses no processor time here, so this figure describes the machine and not the
    // workload. The core count is the one handed to observe().
    EXPECT_EQ(alert.usedCores(), 1.0);
    EXPECT_EQ(alert.coreCount(), 8);
    EXPECT_EQ(alert.pressure(), MemoryPressureLevel::normal);
    EXPECT_EQ(alert.contributor()->targets().size(), 1u);
}

} // namespace
} // namespace pv
