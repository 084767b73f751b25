// The Settings window's decisions without a display: the workloads it offers, its steppers, the order of
// limits and mutes, and the notification row.

#include "alerts/load_alert_settings_form.hpp"

#include "alert_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

using namespace settings_form;
using test::Proc;
using test::Snap;

// Keeps the order of the workloads, so one comparison checks both which names are offered and how
// they are sorted.
std::vector<std::string> names(const std::vector<LoadContributor>& workloads) {
    std::vector<std::string> out;
    for (const LoadContributor& c : workloads)
        out.push_back(c.name());
    return out;
}

// Six processes give five workloads: pids 11 and 13 share an ignore key, while pid 14 has its own
// executable and so a key apart from pid 12's. Digits compare as numbers, which puts App 2 before
// App 10, and letter case does not split the list, so tool comes before Zulu although a plain byte
// order would reverse them.
TEST(SettingsForm, OffersOneWorkloadPerIgnoreKeyInLocalizedNameOrder) {
    const LiveSnapshot snapshot = Snap{.processes = {
                                           {.pid = 10, .name = "App 10"},
                                           {.pid = 11, .name = "tool", .memory = 7},
                                           {.pid = 12, .name = "App 2"},
                                           // Same executable as pid 11, not below it: a second workload, same key.
                                           {.pid = 13, .name = "tool", .memory = 9},
                                           {.pid = 14, .name = "app 2", .executable = "/opt/app-two"},
                                           {.pid = 15, .name = "Zulu"},
                                       }}
                                      .build();
    const auto workloads = availableWorkloads(&snapshot, "en_US");
    EXPECT_EQ(names(workloads), (std::vector<std::string>{"App 2", "app 2", "App 10", "tool", "Zulu"}));
    // The first workload grouping met under the key stays: pid 11's.
    EXPECT_EQ(workloads[3].owner().id().pid, 11);
    // A null snapshot is accepted and offers nothing.
    EXPECT_TRUE(availableWorkloads(nullptr, "en_US").empty());
}

TEST(SettingsForm, RunningWorkloadsFilterBySearchAndStopAtEighty) {
    std::vector<Proc> processes;
    // Each worker has its own name and therefore its own ignore key, so none of the 120 merge and
    // Chrome makes 121.
    for (int i = 0; i < 120; ++i)
        processes.push_back({.pid = 100 + i, .name = "worker " + std::to_string(i)});
    processes.push_back({.pid = 400, .name = "Google Chrome"});
    const LiveSnapshot snapshot = Snap{.processes = processes}.build();
    const auto available = availableWorkloads(&snapshot, "en_US");
    ASSERT_EQ(available.size(), 121u);

    EXPECT_EQ(runningWorkloads(available, "").size(), 80u);
    // The result holds pointers into the list passed in, so that list must outlive it and must not
    // be changed meanwhile.
    EXPECT_EQ(runningWorkloads(available, "").front(), &available.front());
    // The search ignores letter case.
    const auto chrome = runningWorkloads(available, "CHROME");
    ASSERT_EQ(chrome.size(), 1u);
    EXPECT_EQ(chrome[0]->name(), "Google Chrome");
    // Sorted, worker 110 to worker 119 stand far beyond the 80th place. Finding them shows that
    // the search runs over the whole list and the cap of 80 applies to what it found; capping
    // first would leave only worker 11.
    EXPECT_EQ(runningWorkloads(available, "worker 11").size(), 11u); // 11, 110...119
    EXPECT_TRUE(runningWorkloads(available, "no such thing").empty());
}

TEST(SettingsForm, SteppersStayInTheirRangeAndShowWholeNumbers) {
    // Lowest value, highest value and step.
    const StepperRange cpu{20, 800, 10};
    struct Case {
        double value;
        bool up, down;
        double steppedUp, steppedDown;
    };
    // A step adds or subtracts 10 and is then held to the range: 795 + 10 = 805 becomes 800, and 3
    // + 10 = 13 becomes 20. At an edge the button is off and the step returns the edge itself. A
    // value that is not a number leaves both buttons on, and either one leads to the lower edge,
    // 20.
    for (const Case& c : std::vector<Case>{
             {80, true, true, 90, 70},
             {800, false, true, 800, 790},
             {795, true, true, 800, 785},
             {20, true, false, 30, 20},
             // A stored value outside the range shows as it is and steps to the range's edge.
             {5000, false, true, 800, 800},
             {3, true, false, 20, 20},
             {std::nan(""), true, true, 20, 20},
         }) {
        EXPECT_EQ(canStepUp(c.value, cpu), c.up) << c.value;
        EXPECT_EQ(canStepDown(c.value, cpu), c.down) << c.value;
        EXPECT_EQ(steppedUp(c.value, cpu), c.steppedUp) << c.value;
        EXPECT_EQ(steppedDown(c.value, cpu), c.steppedDown) << c.value;
    }
    // Real-valued seconds step by real steps.
    EXPECT_EQ(steppedUp(185.5, {60, 900, 30}), 215.5);

    // Fractions are cut toward zero, so 2.5 gives 2 and -3.7 gives -3, where rounding down would
    // give -4. Converting a double that does not fit an integer is undefined in C++, so values too
    // large in either direction must become the nearest limit, and a value that is not a number
    // becomes 0.
    EXPECT_EQ(wholeNumber(150.0 / 60), 2);
    EXPECT_EQ(wholeNumber(179.9), 179);
    EXPECT_EQ(wholeNumber(-3.7), -3);
    EXPECT_EQ(wholeNumber(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(wholeNumber(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(wholeNumber(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(wholeNumber(std::nan("")), 0);
}

TEST(SettingsForm, LimitsFollowTheirKeysAndMutesTheirNames) {
    WatchdogPolicy policy;
    // Entered in the reverse of the expected order. Sorting by display name would also differ,
    // since it would put Xcode ahead of claude session.
    policy.limits = {{"process:/usr/bin/zsh", {"zsh", 80, 4}},
                     {"app:/Applications/Xcode.app", {"Xcode", 80, 4}},
                     {"agent:claude", {"claude session", 80, 4}}};
    EXPECT_EQ(limitKeys(policy),
              (std::vector<std::string>{"agent:claude", "app:/Applications/Xcode.app", "process:/usr/bin/zsh"}));

    const std::map<std::string, std::string> ignored{
        {"process:/b", "zed"}, {"process:/a", "Zed"}, {"app:/x", "alpha"}, {"agent:x", "alpha"}};
    const auto rows = mutedRows(ignored);
    std::vector<std::string> order;
    // The keys are collected rather than the names, because two rows are both called alpha and
    // only their keys show how the tie was settled.
    for (const auto& [key, name] : rows)
        order.push_back(key);
    // Upper case before lower case; equal names in key order.
    EXPECT_EQ(order, (std::vector<std::string>{"process:/a", "agent:x", "app:/x", "process:/b"}));
}

TEST(SettingsForm, NotificationRowTakesTheFirstCaseThatApplies) {
    struct Case {
        bool enabled, denied, notDetermined, available;
        NotificationRow row;
    };
    // The order of the tests matters. A build that cannot notify wins over everything, even with
    // alerts off; next, alerts that are off show nothing, whatever the permission; only then do a
    // denied and a not yet decided permission count.
    for (const Case& c : std::vector<Case>{
             {true, true, false, true, NotificationRow::denied},
             {true, false, true, true, NotificationRow::askPermission},
             {true, false, false, true, NotificationRow::nothing},
             {false, true, false, true, NotificationRow::nothing},
             {false, false, true, true, NotificationRow::nothing},
             {true, false, true, false, NotificationRow::needsInstalledApp},
             {false, false, true, false, NotificationRow::needsInstalledApp},
         })
        EXPECT_EQ(notificationRow(c.enabled, c.denied, c.notDetermined, c.available), c.row)
            << c.enabled << c.denied << c.notDetermined << c.available;

    // The end time itself is no longer part of the snooze: an end at 1001 still runs at 1000, an
    // end at 1000 does not. Having no end means there is no snooze.
    const Date now{1000};
    EXPECT_TRUE(snoozeRunning(Date{1001}, now));
    EXPECT_FALSE(snoozeRunning(Date{1000}, now));
    EXPECT_FALSE(snoozeRunning(std::nullopt, now));
}

} // namespace
} // namespace pv
