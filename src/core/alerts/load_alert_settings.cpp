/*
 * Loads the load-alert preferences from the user defaults and turns them into the policies the
 * alerting runs on. read() keeps stored numbers as they are; limits are applied when policy(),
 * runningPolicy() or snoozeSeconds() derives a value.
 */
#include "alerts/load_alert_settings.hpp"

#include "stores/user_defaults.hpp"

#include <algorithm>

namespace pv {

LoadAlertSettings LoadAlertSettings::read(const UserDefaults& defaults) {
    LoadAlertSettings s;
    s.enabled = defaults.boolean(enabledKey).value_or(false);
    // A missing value leaves the member's own default in place.
    s.cpuPercent = defaults.integer(cpuPercentKey).value_or(s.cpuPercent);
    s.cpuSeconds = defaults.integer(cpuSecondsKey).value_or(s.cpuSeconds);
    s.memorySeconds = defaults.integer(memorySecondsKey).value_or(s.memorySeconds);
    s.cooldownMinutes = defaults.integer(cooldownMinutesKey).value_or(s.cooldownMinutes);
    s.ignored = defaults.stringMap(ignoredKey).value_or(std::map<std::string, std::string>{});
    // A document that cannot be parsed leaves the default watchdog policy untouched.
    if (const auto document = defaults.string(watchdogKey))
        if (auto policy = WatchdogPolicy::fromDocument(*document)) s.watchdogPolicy = std::move(*policy);
    return s;
}

LoadAlertPolicy LoadAlertSettings::policy() const {
    // Out-of-range settings move to the nearest limit: 30 percent becomes 0.5, and 1 minute of
    // cooldown becomes 300 s.
    return LoadAlertPolicy{
        .cpuFraction = static_cast<double>(std::clamp<std::int64_t>(cpuPercent, 50, 100)) / 100,
        .cpuSeconds = static_cast<double>(std::clamp<std::int64_t>(cpuSeconds, 30, 600)),
        .memorySeconds = static_cast<double>(std::clamp<std::int64_t>(memorySeconds, 30, 600)),
        .cooldown = static_cast<double>(std::clamp<std::int64_t>(cooldownMinutes, 5, 120) * 60),
        .minimumShare = 0.3,
        .maximumGap = 65,
    };
}

WatchdogPolicy LoadAlertSettings::runningPolicy() const {
    WatchdogPolicy running = watchdogPolicy;
    // The clamped cooldown replaces the one in the watchdog document, on a copy, so both policies
    // share it.
    running.cooldown = policy().cooldown;
    return running;
}

double LoadAlertSettings::snoozeSeconds(std::int64_t minutes) {
    // Clamping before multiplying keeps a huge count from overflowing; 0 minutes gives 60 s.
    return static_cast<double>(std::clamp<std::int64_t>(minutes, 1, 1440) * 60);
}

} // namespace pv
