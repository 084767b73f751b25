#pragma once

#include "alerts/load_alert.hpp"
#include "alerts/watchdog_policy.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pv {

class UserDefaults;

// The user's load-alert settings as they are stored: numbers as the user entered them, mutes by ignore key
// with their display names, and the per-workload policy. Only the derived policies clamp.
struct LoadAlertSettings {
    static constexpr std::string_view enabledKey = "loadAlerts.enabled";
    static constexpr std::string_view cpuPercentKey = "loadAlerts.cpuPercent";
    static constexpr std::string_view cpuSecondsKey = "loadAlerts.cpuSeconds";
    static constexpr std::string_view memorySecondsKey = "loadAlerts.memorySeconds";
    static constexpr std::string_view cooldownMinutesKey = "loadAlerts.cooldownMinutes";
    static constexpr std::string_view ignoredKey = "loadAlerts.ignored";
    static constexpr std::string_view watchdogKey = "loadAlerts.watchdog";

    bool enabled = false;
    // Percent of all logical cores.
    std::int64_t cpuPercent = 80;
    std::int64_t cpuSeconds = 90;
    std::int64_t memorySeconds = 60;
    std::int64_t cooldownMinutes = 15;
    // Ignore key -> display name.
    std::map<std::string, std::string> ignored;
    WatchdogPolicy watchdogPolicy;

    friend bool operator==(const LoadAlertSettings&, const LoadAlertSettings&) = default;

    // What the store holds, each key that is missing or of another type read as its default (a number only
    // when it is a whole JSON number, the mutes only when every name is text, the policy only when its
    // document reads). Reading writes nothing back.
    static LoadAlertSettings read(const UserDefaults& defaults);

    // The whole-machine numbers the watchdog runs with: the four settings clamped (processor share 50...100 %,
    // both durations 30...600 s, cooldown 5...120 min), the share and gap fixed.
    LoadAlertPolicy policy() const;
    // The stored per-workload policy with the cooldown replaced by the whole-machine one, so every alert
    // repeats on the user's one cooldown.
    WatchdogPolicy runningPolicy() const;

    // A snooze of `minutes`, clamped to 1...1440, in seconds.
    static double snoozeSeconds(std::int64_t minutes);
};

} // namespace pv
