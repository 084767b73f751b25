/*
 * Checks what the user is told about a load alert: title and body, the buttons offered, which
 * alerts of a pass are posted, the data attached to a notice and the later follow-up text.
 * workload() groups crafted processes into a contributor, alertOf() wraps it in an alert, and the
 * tests pass that to the alert_notices functions. Whether a workload may be stopped is worked out
 * by actionable() and then handed to content() and category(), which word the notice and choose
 * its buttons. Most checks are tables whose `name` is printed when a case fails.
 */
#include "alerts/load_alert_notices.hpp"

#include "alert_fixtures.hpp"
#include "scoped_locale.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace pv {
namespace {

using test::Proc;
using test::Snap;
using Kind = LoadAlert::Kind;

// One workload of each shape; "may stop" ones run as this user, protected ones as another user. An "app"
// has a helper process; a "lone app" has none.
LoadContributor workload(const std::string& shape, bool mayStop, uint64_t memory = 0, double cpu = 0,
                         int32_t pid = 300) {
    // Taken from the running user, so that "may stop" and "protected" hold whichever account runs
    // the tests.
    const uint32_t uid = mayStop ? static_cast<uint32_t>(getuid()) : static_cast<uint32_t>(getuid()) + 1;
    std::vector<Proc> processes{{.pid = pid, .name = "tool", .cpu = cpu, .memory = memory, .uid = uid}};
    if (shape == "app" || shape == "lone app")
        processes = {{.pid = pid, .name = "Editor", .executable = "/opt/Editor.app/Contents/MacOS/Editor", .cpu = cpu,
                      .memory = memory, .uid = uid}};
    // The helper lives in the same Editor.app and is a child of the main process, so both fall
    // into one group. It has no CPU or memory of its own, which leaves the group's totals equal to
    // the arguments.
    if (shape == "app")
        processes.push_back({.pid = pid + 1, .parent = pid, .name = "Editor Helper",
                             .executable = "/opt/Editor.app/Contents/MacOS/Editor Helper", .uid = uid});
    // The program name alone makes this a coding-agent session; its path becomes /usr/bin/claude.
    if (shape == "agent") processes = {{.pid = pid, .name = "claude", .cpu = cpu, .memory = memory, .uid = uid}};
    // The built process list is a temporary that ends with this statement, while the contributor
    // returned lives on, hence detached().
    return LoadContributors::group(test::build(processes)).front().detached();
}

// Every alert starts at 0, so `seconds` is also how long the load has lasted. The defaults, 2 of 8
// cores and warning pressure, matter just to the kinds whose text mentions them.
LoadAlert alertOf(Kind kind, double seconds, std::optional<LoadContributor> contributor = std::nullopt,
                  std::optional<std::string> detail = std::nullopt, std::optional<double> usedCores = 2.0,
                  MemoryPressureLevel pressure = MemoryPressureLevel::warning, int cores = 8) {
    return LoadAlert(kind, Snap::at(0), Snap::at(seconds), usedCores, cores, pressure, std::move(contributor),
                     std::move(detail));
}

TEST(LoadAlertNotices, TitlesAndBodiesOfEveryKind) {
    // The expected bodies hold formatted numbers such as "3.3" and "1.5 GiB", whose decimal sign
    // depends on the locale.
    const test::ScopedLocale locale("en_US.UTF-8");
    // 326 % of one core is 3.26 cores, shown as 3.3; the 1536 MiB below are shown as 1.5 GiB.
    const auto app = workload("app", true, 0, 326);
    const auto protectedApp = workload("app", false, 0, 326);
    const auto process = workload("process", true, 1536 * test::MiB);
    const auto protectedProcess = workload("process", false, 1536 * test::MiB);
    // The CPU and memory-pressure bodies add that a protected workload can't be quit, whereas the
    // workload memory limit leaves this out even for a protected process. For the workload kinds,
    // a detail replaces the "Open PulseVorix to review." ending. A missing core reading becomes
    // "most of 8 cores", and a machine with one core gets the singular "core". Without a detail,
    // fan alerts point to Fans & heat instead.
    const struct {
        const char* name;
        LoadAlert alert;
        const char* title;
        const char* body;
    } cases[] = {
        {"cpu, protected app", alertOf(Kind::cpu, 95, protectedApp, std::nullopt, 3.26), "Sustained CPU load",
         "3.3 of 8 cores busy for 95 seconds. Editor and its helpers used about 3.3 cores. It is protected and "
         "can't be quit from here."},
        {"cpu, app that may quit", alertOf(Kind::cpu, 95, app, std::nullopt, 3.26), "Sustained CPU load",
         "3.3 of 8 cores busy for 95 seconds. Editor and its helpers used about 3.3 cores."},
        {"cpu, one core", alertOf(Kind::cpu, 95, std::nullopt, std::nullopt, 1.0, MemoryPressureLevel::warning, 1),
         "Sustained CPU load",
         "1.0 of 1 core busy for 95 seconds. No single app consistently led; open PulseVorix to review."},
        {"cpu, nobody, no reading", alertOf(Kind::cpu, 150, std::nullopt, std::nullopt, std::nullopt),
         "Sustained CPU load",
         "most of 8 cores busy for 2 minutes. No single app consistently led; open PulseVorix to review."},
        {"memory, process", alertOf(Kind::memory, 61, process), "Memory pressure: Warning",
         "Pressure stayed elevated for 61 seconds. tool holds the most memory (1.5 GiB)."},
        {"memory, protected process", alertOf(Kind::memory, 61, protectedProcess, std::nullopt, 2.0,
                                              MemoryPressureLevel::critical),
         "Memory pressure: Critical",
         "Pressure stayed elevated for 61 seconds. tool holds the most memory (1.5 GiB). It is protected and "
         "can't be quit from here."},
        {"memory, nobody", alertOf(Kind::memory, 60), "Memory pressure: Warning",
         "Pressure stayed elevated for 60 seconds. No single app held most memory; open PulseVorix to review."},
        {"workload CPU, nobody, no detail", alertOf(Kind::processCPU, 180), "Sustained workload CPU",
         "Workload \u00B7 3 minutes. Open PulseVorix to review."},
        {"workload CPU, app, detail", alertOf(Kind::processCPU, 180, app, "0.9 cores now."),
         "Sustained workload CPU", "Editor and its helpers \u00B7 3 minutes. 0.9 cores now."},
        // An application of one process has no helpers to speak for.
        {"cpu, app of one process", alertOf(Kind::cpu, 95, workload("lone app", true, 0, 326), std::nullopt, 3.26),
         "Sustained CPU load", "3.3 of 8 cores busy for 95 seconds. Editor used about 3.3 cores."},
        {"workload CPU, app of one process", alertOf(Kind::processCPU, 180, workload("lone app", true)),
         "Sustained workload CPU", "Editor \u00B7 3 minutes. Open PulseVorix to review."},
        {"memory limit, protected process, detail", alertOf(Kind::largeMemory, 200, protectedProcess, "Above."),
         "Workload memory limit", "tool \u00B7 3 minutes. Above."},
        {"growth, agent, no detail", alertOf(Kind::memoryGrowth, 300, workload("agent", true)),
         "Growing workload memory", "Claude session \u00B7 5 minutes. Open PulseVorix to review."},
        {"thermal, detail", alertOf(Kind::thermal, 60, std::nullopt, "Latest state."),
         "Sustained thermal pressure", "60 seconds. Latest state."},
        {"fans, no detail", alertOf(Kind::fans, 119.9), "Sustained high fan speed",
         "119 seconds. Open Fans & heat to investigate."},
    };
    for (const auto& c : cases) {
        // The second argument decides whether the "protected" sentence may appear, so it is
        // computed from the alert itself, not fixed per case.
        const auto content = alert_notices::content(c.alert, alert_notices::actionable(c.alert));
        EXPECT_EQ(content.title, c.title) << c.name;
        EXPECT_EQ(content.body, c.body) << c.name;
    }
}

// Two alerts of one pass about two workloads of the same name would read alike: both name their owner's
// process id. A name no other workload of the pass shares, or one shared only by alerts about the same
// workload, stays as it is.
TEST(LoadAlertNotices, NoticesOfTwoWorkloadsOfOneNameTellThemApartByPid) {
    const test::ScopedLocale locale("en_US.UTF-8");
    // Both are called "tool" but have different pids, so they are two workloads with one name.
    // Their CPU and memory differ too, which must not matter for telling them apart.
    const auto first = workload("process", true, 1536 * test::MiB, 150, 4242);
    const auto second = workload("process", true, 0, 120, 4343);
    const auto editor = workload("app", true, 0, 200, 500);
    const std::vector<LoadAlert> alerts = {
        alertOf(Kind::processCPU, 180, first), alertOf(Kind::processCPU, 180, second),
        alertOf(Kind::processCPU, 180, editor), alertOf(Kind::memory, 61, first),
        alertOf(Kind::largeMemory, 200, editor), alertOf(Kind::thermal, 60)};
    // Alert 3 is the only memory alert, yet it gets a pid because its workload shares a name with
    // the one in alert 1. The two Editor alerts concern one workload and stay plain, and the
    // thermal alert has no workload to name.
    EXPECT_EQ(alert_notices::namedWithPid(alerts), (std::vector<bool>{true, true, false, true, false, false}));
    const auto body = [&](std::size_t i) {
        // The flags belong to the whole pass and line up with `alerts` by index, so a single alert
        // can't be judged alone.
        return alert_notices::content(alerts[i], true, alert_notices::namedWithPid(alerts)[i]).body;
    };
    EXPECT_EQ(body(0), "tool (PID 4242) \u00B7 3 minutes. Open PulseVorix to review.");
    EXPECT_EQ(body(1), "tool (PID 4343) \u00B7 3 minutes. Open PulseVorix to review.");
    EXPECT_EQ(body(2), "Editor and its helpers \u00B7 3 minutes. Open PulseVorix to review.");
    EXPECT_EQ(body(3), "Pressure stayed elevated for 61 seconds. tool (PID 4242) holds the most memory (1.5 GiB).");
    // With the flag set by hand, the pid follows the application's name directly and comes before
    // "and its helpers".
    EXPECT_EQ(alert_notices::content(alertOf(Kind::cpu, 95, workload("app", true, 0, 326, 77), std::nullopt, 3.26),
                                     true, true)
                  .body,
              "3.3 of 8 cores busy for 95 seconds. Editor (PID 77) and its helpers used about 3.3 cores.");
}

// The fraction is dropped before the unit is chosen: 119.9 becomes 119 and stays in seconds, while
// 179.9 becomes 179 and gives 2 whole minutes. There is no unit above minutes, so 3600 reads "60
// minutes", and 1.9 takes the singular "1 second".
TEST(LoadAlertNotices, DurationsTruncateAndTurnToMinutesAt120Seconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0 seconds"}, {1.9, "1 second"}, {59.99, "59 seconds"}, {119.9, "119 seconds"}, {120, "2 minutes"},
                 {179.9, "2 minutes"}, {3600, "60 minutes"}};
    for (const auto& c : cases)
        EXPECT_EQ(alert_notices::duration(c.seconds), c.text) << c.seconds;
}

// An agent session is stopped like a plain process, not quit like an application. A protected
// workload and a missing one both end up as info, which offers no buttons.
TEST(LoadAlertNotices, CategoriesFollowWhoMayBeStopped) {
    const struct {
        const char* name;
        std::optional<LoadContributor> contributor;
        LoadAlertCategory category;
        const char* quitTitle;
    } cases[] = {
        {"app", workload("app", true), LoadAlertCategory::app, "Quit App"},
        {"agent", workload("agent", true), LoadAlertCategory::process, "Stop Process"},
        {"process", workload("process", true), LoadAlertCategory::process, "Stop Process"},
        {"protected app", workload("app", false), LoadAlertCategory::info, nullptr},
        {"nobody", std::nullopt, LoadAlertCategory::info, nullptr},
    };
    for (const auto& c : cases) {
        const LoadAlert alert = alertOf(Kind::cpu, 95, c.contributor);
        const auto category = alert_notices::category(alert, alert_notices::actionable(alert));
        EXPECT_EQ(category, c.category) << c.name;
        const auto actions = alert_notices::actions(category);
        // A null quitTitle marks the cases that must offer no action at all; the checks below
        // would index into an empty list.
        if (!c.quitTitle) {
            EXPECT_TRUE(actions.empty()) << c.name;
            continue;
        }
        // Fatal on purpose, since the next lines read elements 0 and 1.
        ASSERT_EQ(actions.size(), 2u) << c.name;
        EXPECT_EQ(actions[0], (alert_notices::Action{"quit", c.quitTitle})) << c.name;
        EXPECT_EQ(actions[1].identifier, "mute") << c.name;
        EXPECT_EQ(actions[1].title, category == LoadAlertCategory::app ? "Don't Alert for This App"
                                                                        : "Don't Alert for This Process");
    }
    // These texts are pinned literally, so renaming an enumerator can't change them unnoticed.
    EXPECT_EQ(enumText(LoadAlertCategory::app), "pulsevorix.load.app");
    EXPECT_EQ(enumText(LoadAlertCategory::process), "pulsevorix.load.process");
    EXPECT_EQ(enumText(LoadAlertCategory::info), "pulsevorix.load.info");
}

// `posted` holds indexes into `alerts`, in posting order and not in the order the alerts were
// raised. Of several alerts with one key, just the lowest rank survives: for the editor, memory
// pressure wins over CPU, workload CPU and memory limit, which gives {3}. Without a workload the
// kind serves as key, so all three whole-machine alerts are kept and only sorted: memory, CPU,
// workload CPU, hence {1, 0, 2}.
TEST(LoadAlertNotices, APassPostsOneAlertPerKeyLowestRankFirst) {
    // Pid 300 by default against 400 below, so the two get different posting keys.
    const auto editor = workload("app", true);
    const LoadContributor other = LoadContributors::group(test::build({Proc{.pid = 400, .name = "Other"}}))
                                      .front()
                                      .detached();
    const struct {
        const char* name;
        std::vector<LoadAlert> alerts;
        std::vector<std::size_t> posted;
    } cases[] = {
        {"fan then thermal: the thermal one", {alertOf(Kind::fans, 120), alertOf(Kind::thermal, 60)}, {1}},
        {"one workload: the lowest rank",
         {alertOf(Kind::largeMemory, 200, editor), alertOf(Kind::cpu, 95, editor),
          alertOf(Kind::processCPU, 180, editor), alertOf(Kind::memory, 60, editor)},
         {3}},
        {"another workload is posted too",
         {alertOf(Kind::cpu, 95, editor), alertOf(Kind::largeMemory, 200, editor),
          alertOf(Kind::largeMemory, 200, other)},
         {0, 2}},
        {"whole-machine alerts without a workload, one per kind",
         {alertOf(Kind::cpu, 95), alertOf(Kind::memory, 60), alertOf(Kind::processCPU, 180)},
         {1, 0, 2}},
        {"none", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alert_notices::postingPlan(c.alerts), c.posted) << c.name;
    // A workload's key is its pid and start time; the fixture uses the pid for an unset start,
    // hence 300 twice. Fans give "heat" even with a contributor attached, and thermal alerts
    // compete under that same key, which is why the first case above posts one of the two.
    EXPECT_EQ(alert_notices::postingKey(alertOf(Kind::cpu, 95, editor)), "300:300");
    EXPECT_EQ(alert_notices::postingKey(alertOf(Kind::fans, 95, editor)), "heat");
    EXPECT_EQ(alert_notices::postingKey(alertOf(Kind::memory, 95)), "memory");
}

TEST(LoadAlertNotices, UserInfoNamesTheWorkloadAndKind) {
    // An application is identified by its bundle path and not by a pid, so the key doesn't depend
    // on which process of it was running.
    const auto info = LoadAlertUserInfo::of(alertOf(Kind::memoryGrowth, 300, workload("app", true)), "ID-1");
    EXPECT_EQ(info, (LoadAlertUserInfo{"ID-1", "app:/opt/Editor.app", "Editor", "memoryGrowth"}));
    EXPECT_EQ(info.alertKind(), Kind::memoryGrowth);
    // An alert without a workload leaves key and name empty instead of failing.
    const auto bare = LoadAlertUserInfo::of(alertOf(Kind::fans, 300), "ID-2");
    EXPECT_EQ(bare, (LoadAlertUserInfo{"ID-2", "", "", "fans"}));
    // The kind is read back from its text by exact match: "Fans" with a capital is unknown, as is
    // the empty text of a default object, and both give no kind.
    EXPECT_FALSE((LoadAlertUserInfo{"ID-3", "", "", "Fans"}).alertKind());
    EXPECT_FALSE(LoadAlertUserInfo{}.alertKind());
}

// CPU kinds compare cores in use and the memory kinds here compare pressure, each from the alert's
// own value to the newest snapshot's. Cores are rounded to one decimal: 6.04 reads 6.0, 6.06 reads
// 6.1 and 1.24 reads 1.2. No text results when either core reading is missing, for thermal and fan
// alerts, or without a snapshot.
TEST(LoadAlertNotices, TheFollowUpComparesOneLaterSample) {
    // The moment of the quit, on the same clock as the snapshots below, so 1040 means 40 seconds
    // later.
    const Date start = Snap::at(1000);
    const auto later = [](double seconds, std::optional<double> used, MemoryPressureLevel pressure) {
        return Snap{.seconds = seconds, .usedCores = used, .pressure = pressure}.build();
    };
    // Late enough and complete, so a case using it that expects no text fails to produce one
    // because of the alert, not the snapshot.
    const LiveSnapshot calm = later(1040, 1.24, MemoryPressureLevel::normal);
    // The 1004 and 1005 cases fix the edge: a sample exactly 5 seconds after the quit is still too
    // early to compare.
    const struct {
        const char* name;
        LoadAlert alert;
        std::optional<LiveSnapshot> newest;
        std::optional<std::string> body;
    } cases[] = {
        {"cpu", alertOf(Kind::cpu, 95, std::nullopt, std::nullopt, 6.04), calm,
         "CPU in use: 6.0 \u2192 1.2 cores. One later sample, not a controlled comparison."},
        {"workload cpu", alertOf(Kind::processCPU, 95, std::nullopt, std::nullopt, 6.06), calm,
         "System CPU in use: 6.1 \u2192 1.2 cores. One later sample, not a controlled comparison."},
        {"growth", alertOf(Kind::memoryGrowth, 300), calm,
         "Memory pressure: Warning \u2192 Normal. One later sample, not a controlled comparison."},
        {"memory", alertOf(Kind::memory, 300, std::nullopt, std::nullopt, 2.0, MemoryPressureLevel::critical), calm,
         "Memory pressure: Critical \u2192 Normal. One later sample, not a controlled comparison."},
        {"cpu without a reading at the alert", alertOf(Kind::cpu, 95, std::nullopt, std::nullopt, std::nullopt),
         calm, std::nullopt},
        {"cpu without a reading now", alertOf(Kind::cpu, 95),
         later(1040, std::nullopt, MemoryPressureLevel::normal), std::nullopt},
        {"thermal", alertOf(Kind::thermal, 60), calm, std::nullopt},
        {"fans", alertOf(Kind::fans, 60), calm, std::nullopt},
        {"newest only 4 s after the quit", alertOf(Kind::memoryGrowth, 300),
         later(1004, 1.0, MemoryPressureLevel::normal), std::nullopt},
        {"newest exactly 5 s after", alertOf(Kind::memoryGrowth, 300),
         later(1005, 1.0, MemoryPressureLevel::normal), std::nullopt},
        {"no snapshot", alertOf(Kind::memoryGrowth, 300), std::nullopt, std::nullopt},
    };
    // The function takes a pointer, with null for "no snapshot yet"; the snapshot it points to is
    // held by the table row and outlives the call.
    for (const auto& c : cases)
        EXPECT_EQ(alert_notices::followUpBody(c.alert, start, c.newest ? &*c.newest : nullptr), c.body) << c.name;
}

} // namespace
} // namespace pv
