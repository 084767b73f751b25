#pragma once

// The decisions of the load-alert Settings window that need no display: the monitoring status line, the
// running workloads the window offers, how a stepper shows and steps its value, the order of the custom
// limits and the mutes, and which notification row applies. The window (Qt) owns the state and the texts.

#include "alerts/load_alert.hpp"
#include "alerts/load_contributor.hpp"
#include "alerts/watchdog_policy.hpp"
#include "common/date.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv::settings_form {

// The line under the notify toggle: watching live while another window surface shows, else in the
// background. The Settings window is never such a surface.
enum class MonitoringStatus { live, background };
MonitoringStatus monitoringStatus(bool anySurfaceVisible);

// The workloads running in `snapshot` (none without one), one per ignore key (the first grouping gives),
// sorted by name in the localized standard order of `locale`, names that compare equal in grouping order.
std::vector<LoadContributor> availableWorkloads(const LiveSnapshot* snapshot, std::string_view locale);

// The most workloads a menu of the Workload limits tab offers.
inline constexpr std::size_t runningWorkloadLimit = 80;
// The available workloads whose name contains `search` ignoring case (all when it is empty), at most
// runningWorkloadLimit, in their order.
std::vector<const LoadContributor*> runningWorkloads(const std::vector<LoadContributor>& available,
                                                     std::string_view search);

// A stepper's bounds and step, in the unit of the value it edits.
struct StepperRange {
    double lower;
    double upper;
    double step;
};
// Whether the value may step up or down: a value at or past a bound does not step further that way.
bool canStepUp(double value, const StepperRange& range);
bool canStepDown(double value, const StepperRange& range);
// The value one step up or down, always within the range (a stored value outside it steps to its edge).
double steppedUp(double value, const StepperRange& range);
double steppedDown(double value, const StepperRange& range);
// A value as a whole number: truncated towards zero, saturating at the integer limits, 0 when not a number.
std::int64_t wholeNumber(double value);

// The keys of the custom limits in plain text order, so keys group by their "agent:", "app:", "process:"
// prefix.
std::vector<std::string> limitKeys(const WatchdogPolicy& policy);

// The mutes (ignore key, display name) by display name in plain text order, keys in their own order where
// names are equal.
std::vector<std::pair<std::string, std::string>> mutedRows(const std::map<std::string, std::string>& ignored);

// What the notification row shows.
enum class NotificationRow {
    // Notices are refused: the text that says so and the button that opens the desktop's settings.
    denied,
    // The server was not asked yet: the button that asks.
    askPermission,
    nothing,
    // This program cannot post notices: the text that says it needs the installed program.
    needsInstalledApp,
};
NotificationRow notificationRow(bool enabled, bool denied, bool notDetermined, bool available);

// Whether the snooze row shows a running snooze (its end and the resume button) rather than the menu.
bool snoozeRunning(const std::optional<Date>& snoozedUntil, Date now);

// Whether a recent alert leads to the Fans & heat page rather than the current readings.
bool investigatesHeat(LoadAlert::Kind kind);

} // namespace pv::settings_form
