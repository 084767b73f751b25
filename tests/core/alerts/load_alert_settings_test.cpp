/*
 * Checks how alert settings are read from a JSON defaults file and turned into the values the
 * watchdog runs with. The fixture writes raw JSON text and reads it back through UserDefaults, so
 * wrongly typed entries can be tried and the file can be compared afterwards. Reading keeps
 * numbers as they were stored; limits are applied only when a policy or a snooze length is asked
 * for.
 */
#include "alerts/load_alert_settings.hpp"

#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pv {
namespace {

// The test framework builds a new fixture for each test, so a test starts without a defaults file.
class LoadAlertSettingsTest : public ::testing::Test {
protected:
    LoadAlertSettings readStored(const std::string& json) {
        // Opening an output stream does not create folders, so the parent has to exist first.
        std::filesystem::create_directories(file.parent_path());
        // The unnamed stream closes at the end of this statement, which puts the text on disk
        // before it is read. Opening it also empties the file, so cases in a loop do not mix.
        std::ofstream(file) << json;
        return LoadAlertSettings::read(UserDefaults(file));
    }
    // Must stay above the path below: members are initialized in declaration order, and the path
    // is built from this folder.
    const test::TempFolder temp{"pv-alert-settings"};
    const std::filesystem::path file = temp.path() / "PulseVorix" / "defaults.json";
};

TEST_F(LoadAlertSettingsTest, EmptyDefaultsGiveTheDefaultsAndWriteNothing) {
    const LoadAlertSettings read = LoadAlertSettings::read(UserDefaults(file));
    EXPECT_EQ(read, LoadAlertSettings{});
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.cpuPercent, 80);
    EXPECT_EQ(read.cpuSeconds, 90);
    EXPECT_EQ(read.memorySeconds, 60);
    EXPECT_EQ(read.cooldownMinutes, 15);
    EXPECT_TRUE(read.ignored.empty());
    EXPECT_EQ(read.watchdogPolicy, WatchdogPolicy{});
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(LoadAlertSettingsTest, WronglyTypedValuesReadAsTheirDefaults) {
    // Differs from the default policy, so a policy that was really read cannot be mistaken for the
    // fallback.
    WatchdogPolicy custom;
    custom.fanPercent = 70;
    custom.cooldown = 60;
    // The first case stores 30 %, 700 s and 0 minutes, all outside the running limits, and expects
    // them back unchanged. In the others a value of the wrong type falls back to its default
    // without conversion: "95" is not taken as 95, nor 1 as true. One bad mute drops the whole
    // list, including its good entry. The watchdog policy is JSON kept inside a string, so an
    // object in its place is refused.
    const struct {
        const char* name;
        std::string json;
        LoadAlertSettings expected;
    } cases[] = {
        {"stored values",
         R"({"loadAlerts.enabled":true,"loadAlerts.cpuPercent":30,"loadAlerts.cpuSeconds":700,)"
         R"("loadAlerts.memorySeconds":10,"loadAlerts.cooldownMinutes":0,"loadAlerts.ignored":{"app:/opt/A.app":"A"},)"
         R"("loadAlerts.watchdog":)" + Json(custom.document()).dump() + "}",
         {true, 30, 700, 10, 0, {{"app:/opt/A.app", "A"}}, custom}},
        {"text, fraction and Boolean for numbers",
         R"({"loadAlerts.cpuPercent":"95","loadAlerts.cpuSeconds":120.5,"loadAlerts.memorySeconds":true,)"
         R"("loadAlerts.enabled":1})",
         {}},
        {"one mute that is not text", R"({"loadAlerts.ignored":{"app:/opt/A.app":"A","process:b":7}})", {}},
        {"a mute list", R"({"loadAlerts.ignored":["app:/opt/A.app"]})", {}},
        {"an unreadable policy", R"({"loadAlerts.watchdog":"{\"kinds\":[\"nope\"]}"})", {}},
        {"a policy that is not JSON", R"({"loadAlerts.watchdog":"{kinds"})", {}},
        {"a policy stored as an object", R"({"loadAlerts.watchdog":{"kinds":[]}})", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readStored(c.json), c.expected) << c.name;
        // The file must still hold the same bytes, even after a bad value was replaced in memory.
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.json) << c.name << ": reading wrote";
    }
}

TEST_F(LoadAlertSettingsTest, OnlyThePoliciesTheWatchdogRunsWithAreClamped) {
    // The share is held to 50 to 100 %, both durations to 30 to 600 s and the cooldown to 5 to 120
    // minutes, given in seconds. In the third row 150 % becomes 1.0, 700 s becomes 600 and 500
    // minutes become 7200 s.
    const struct {
        std::int64_t cpuPercent, cpuSeconds, memorySeconds, cooldownMinutes;
        LoadAlertPolicy expected;
    } cases[] = {
        {80, 90, 60, 15, {0.8, 90, 60, 900, 0.3, 65}},
        {30, 10, 29, 0, {0.5, 30, 30, 300, 0.3, 65}},
        {150, 700, 601, 500, {1.0, 600, 600, 7200, 0.3, 65}},
        {-5, -1, 600, 120, {0.5, 30, 600, 7200, 0.3, 65}},
    };
    for (const auto& c : cases) {
        LoadAlertSettings s;
        s.cpuPercent = c.cpuPercent;
        s.cpuSeconds = c.cpuSeconds;
        s.memorySeconds = c.memorySeconds;
        s.cooldownMinutes = c.cooldownMinutes;
        // No row expects 42, so a running cooldown that matches must have come from
        // cooldownMinutes.
        s.watchdogPolicy.cooldown = 42;
        EXPECT_EQ(s.policy(), c.expected) << c.cpuPercent;
        // The per-workload policy runs with the same cooldown; the stored one keeps its own.
        const WatchdogPolicy running = s.runningPolicy();
        EXPECT_EQ(running.cooldown, c.expected.cooldown);
        // Putting 42 back must restore equality, which shows that the cooldown is the only field
        // replaced.
        WatchdogPolicy rest = running;
        rest.cooldown = 42;
        EXPECT_EQ(rest, s.watchdogPolicy);
    }
}

// The argument is in minutes, the result in seconds: 15 gives 900, zero and negative values are
// raised to one minute, and 5000 minutes (300000 s) are cut to 86400.
TEST_F(LoadAlertSettingsTest, SnoozesLastOneMinuteToOneDay) {
    EXPECT_EQ(LoadAlertSettings::snoozeSeconds(0), 60);
    EXPECT_EQ(LoadAlertSettings::snoozeSeconds(-3), 60);
    EXPECT_EQ(LoadAlertSettings::snoozeSeconds(15), 900);
    EXPECT_EQ(LoadAlertSettings::snoozeSeconds(60), 3600);
    EXPECT_EQ(LoadAlertSettings::snoozeSeconds(5000), 86400);
}

} // namespace
} // namespace pv
