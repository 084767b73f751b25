/*
 * Feeds crafted snapshots to a PulseWatchdog and checks when sustained heat or high fan speed
 * raises an alert, and with what text. Each timeline or detail check uses a fresh watchdog,
 * because open windows and cooldowns carry over from one pass to the next. Passes therefore have
 * to be observed in time order. In these tests a thermal alert takes 60 seconds of heat and a fan
 * alert 120 seconds of high speed.
 */
#include "alerts/pulse_watchdog.hpp"

#include "timeline.hpp"

#include <gtest/gtest.h>

#include <map>

namespace pv {
namespace {

using test::every;
using test::Proc;
using test::Snap;

// Ends every detail text expected in DetailTexts; the leading space joins it to the sentence
// before.
const std::string closing = " This does not identify fan-control ownership or prove which app caused heat or "
                            "throttling. Open Fans & heat for a comparable recording.";

FanEvidence fan(const std::string& name, std::optional<double> rpm, std::optional<double> maximum) {
    return FanEvidence{name, rpm, maximum};
}
HardwareEvidence fans(std::vector<FanEvidence> list) {
    HardwareEvidence hardware;
    hardware.fans = std::move(list);
    return hardware;
}
Snap hot(double t, ThermalCondition thermal = ThermalCondition::serious) {
    return Snap{.seconds = t, .thermal = thermal};
}
Snap fanned(double t, std::optional<HardwareEvidence> hardware) {
    return Snap{.seconds = t, .hardware = std::move(hardware)};
}

// `alerts` maps the time of a pass to the description expected there. A pass without an entry must
// raise nothing, so an early, late or repeated alert fails as well.
struct Timeline {
    const char* name;
    std::vector<Snap> passes;
    std::map<double, std::string> alerts;
};

void run(const Timeline& timeline) {
    PulseWatchdog watchdog;
    for (const Snap& pass : timeline.passes) {
        const auto alerts = watchdog.observe(pass.build(), 8, {});
        // The exact lookup by double works because pass times and keys are the same whole numbers
        // of seconds.
        const auto expected = timeline.alerts.find(pass.seconds);
        EXPECT_EQ(test::describe(alerts), expected == timeline.alerts.end() ? "" : expected->second)
            << timeline.name << ", pass at " << pass.seconds;
    }
}

TEST(HeatWindows, Timelines) {
    const auto high = fans({fan("Fan 1", 4845, 5700)});         // exactly 85 %
    const auto almost = fans({fan("Fan 1", 4839.3, 5700)});     // 84.9 %
    // Neither fan gives a share of its maximum: one lacks the speed, the other the maximum.
    const auto unreadable = fans({fan("Fan 1", std::nullopt, 5700), fan("Fan 2", 5000, std::nullopt)});
    const auto both = [&](double t) {
        Snap pass = hot(t, ThermalCondition::critical);
        pass.hardware = high;
        return pass;
    };
    // One pass that is not hot restarts the count: with a fair pass at 60, the window reopens at
    // 90 and alerts at 150. The fan gaps at 30, 90 and 150 do the same, leaving 180 to 300 as the
    // first full 120 seconds. In the last case each kind alerts again 900 seconds after its first
    // alert (60 to 960, 120 to 1020), with a window dating from the pass after that alert.
    const Timeline timelines[] = {
        {"serious every 30 s alerts at 60 s", every(0, 90, 30, [](double t) { return hot(t); }),
         {{60, "thermal since 0"}}},
        {"every 10 s, at the seventh pass", every(0, 70, 10, [](double t) { return hot(t); }),
         {{60, "thermal since 0"}}},
        {"a fair pass closes the window",
         {hot(0), hot(30), hot(60, ThermalCondition::fair), hot(90), hot(120), hot(150)},
         {{150, "thermal since 90"}}},
        {"unavailable is not hot",
         {hot(0), hot(30), hot(60, ThermalCondition::unavailable), hot(90), hot(120), hot(150)},
         {{150, "thermal since 90"}}},
        {"a fan at exactly 85 % is high", every(0, 150, 30, [&](double t) { return fanned(t, high); }),
         {{120, "fans since 0"}}},
        {"84.9 % is not", every(0, 150, 30, [&](double t) { return fanned(t, almost); }), {}},
        {"no hardware reading, no fan list or no readable speed: quiet",
         {fanned(0, high), fanned(30, std::nullopt), fanned(60, high), fanned(90, HardwareEvidence{}),
          fanned(120, high), fanned(150, unreadable), fanned(180, high), fanned(210, high), fanned(240, high),
          fanned(270, high), fanned(300, high)},
         {{300, "fans since 180"}}},
        {"heat and fans in one pass, each with its own cooldown", every(0, 1020, 30, both),
         {{60, "thermal since 0"}, {120, "fans since 0"}, {960, "thermal since 90"}, {1020, "fans since 150"}}},
    };
    for (const Timeline& timeline : timelines)
        run(timeline);
}

TEST(HeatWindows, SwitchedOffKindsNeverAlertAndLoseTheirWindows) {
    PulseWatchdog watchdog;
    watchdog.observe(hot(0).build(), 8, {});
    EXPECT_EQ(watchdog.openWindowCount(), 1u);
    EXPECT_TRUE(watchdog.needsCloserLook());
    // The window opened at 0 would alert at 60. With its kind switched off it has to be dropped,
    // not merely kept silent.
    watchdog.policy.kinds = {};
    for (const double t : {30, 60, 90, 120})
        EXPECT_TRUE(watchdog.observe(hot(t).build(), 8, {}).empty());
    EXPECT_EQ(watchdog.openWindowCount(), 0u);
    EXPECT_FALSE(watchdog.needsCloserLook());
}

// Observes the same load five times over two minutes, long enough for heat (60 s) and for fans
// (120 s), and joins the details by newlines. A second alert would add a line and fail the
// caller's comparison. Heat alerts must not name a contributor.
std::string detailAfterMinute(Snap pass, const IgnoredKeys& muted = {}) {
    PulseWatchdog watchdog;
    std::vector<LoadAlert> alerts;
    for (const double t : {0, 30, 60, 90, 120}) {
        pass.seconds = t;
        auto raised = watchdog.observe(pass.build(), 8, muted);
        alerts.insert(alerts.end(), raised.begin(), raised.end());
    }
    std::string out;
    for (const LoadAlert& alert : alerts) {
        EXPECT_FALSE(alert.contributor());
        out += (out.empty() ? "" : "\n") + alert.detail().value_or("");
    }
    return out;
}

TEST(HeatWindows, DetailTexts) {
    Snap thermal = hot(0, ThermalCondition::critical);
    thermal.processes = {
        Proc{.pid = 10, .name = "kernel_task", .cpu = 300.0}, Proc{.pid = 11, .name = "cc", .cpu = 120.0},
        Proc{.pid = 12, .name = "ld", .cpu = 150.0},           Proc{.pid = 13, .name = "node", .cpu = 120.0},
        Proc{.pid = 14, .name = "idle", .cpu = 19.9},          Proc{.pid = 15, .name = "make", .cpu = 110.0},
    };
    // Three busiest, ties kept in the grouping's order; the kernel task and small ones left out; a muted
    // workload is still named, since it may be the heat's cause.
    EXPECT_EQ(detailAfterMinute(thermal, {"process:/usr/bin/ld"}),
              "Latest Linux thermal state: critical. CPU workloads now: ld 1.5 cores, cc 1.2 cores, node 1.2 "
              "cores." + closing);

    // The kernel task is skipped however busy it is, and 19.9 % is just too small, so no workload
    // remains to be named.
    Snap quiet = hot(0);
    quiet.processes = {Proc{.pid = 10, .name = "kernel_task", .cpu = 300.0},
                       Proc{.pid = 14, .name = "idle", .cpu = 19.9}};
    EXPECT_EQ(detailAfterMinute(quiet),
              "Latest Linux thermal state: serious. No substantial CPU workload was observed in the latest "
              "reading." + closing);

    // Fan 1 shows truncated RPM (5200.7 gives 5200) and 5200.7 / 5700 = 91 %. Fan 2, at about 18
    // %, is left out.
    Snap fan = fanned(0, fans({FanEvidence{"Fan 1", 5200.7, 5700}, FanEvidence{"Fan 2", 1000, 5700},
                               FanEvidence{"Fan 3", 6100, 6100}}));
    // Exactly 20 % of a core is enough to be named, unlike the 19.9 % above.
    fan.processes = {Proc{.pid = 10, .name = "cc", .cpu = 20.0}};
    EXPECT_EQ(detailAfterMinute(fan),
              "Latest fan readings: Fan 1: 5200 RPM (91% of reported maximum). Fan 3: 6100 RPM (100% of "
              "reported maximum). CPU workloads now: cc 0.2 cores." + closing);
}

} // namespace
} // namespace pv
