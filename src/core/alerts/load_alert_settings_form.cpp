/*
 * Turns a process snapshot, a stored policy and a few flags into what the load-alert settings
 * show. The functions share no state, so each answer depends on the arguments alone. The workload
 * list is built in two steps: one call groups, deduplicates and sorts it, and a second filters it
 * by search and hands back pointers into it. The number helpers give NaN and out-of-range values a
 * defined result, and the limits and mutes go through one sort helper.
 */
#include "alerts/load_alert_settings_form.hpp"

#include "alerts/load_contributors.hpp"
#include "common/text.hpp"
#include "common/text_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace pv::settings_form {

MonitoringStatus monitoringStatus(bool anySurfaceVisible) {
    return anySurfaceVisible ? MonitoringStatus::live : MonitoringStatus::background;
}

std::vector<LoadContributor> availableWorkloads(const LiveSnapshot* snapshot, std::string_view locale) {
    if (snapshot == nullptr) return {};
    std::vector<LoadContributor> grouped = LoadContributors::group(snapshot->sharedProcesses());
    std::vector<LoadContributor> kept;
    kept.reserve(grouped.size());
    std::unordered_set<std::string> seen;
    seen.reserve(grouped.size());
    // Two processes of one executable are separate contributors with the same "process:" key. Only
    // the first stays, with its own load figures rather than a sum. The set takes its copy of the
    // key before the contributor is moved from.
    for (LoadContributor& contributor : grouped)
        if (seen.insert(contributor.ignoreKey()).second) kept.push_back(std::move(contributor));
    localizedStandardSort(kept, [](const LoadContributor& c) -> const std::string& { return c.name(); }, locale);
    return kept;
}

// The returned pointers lead into `available`, so they hold only while the caller keeps that
// vector alive and unchanged.
std::vector<const LoadContributor*> runningWorkloads(const std::vector<LoadContributor>& available,
                                                     std::string_view search) {
    std::vector<const LoadContributor*> running;
    const std::string needle = search.empty() ? std::string() : text::searchFolded(search);
    for (const LoadContributor& contributor : available) {
        if (running.size() >= runningWorkloadLimit) break;
        if (!needle.empty() && text::searchFolded(contributor.name()).find(needle) == std::string::npos) continue;
        running.push_back(&contributor);
    }
    return running;
}

bool canStepUp(double value, const StepperRange& range) {
    // The negated comparison is true for NaN, so both directions stay open and the next step
    // brings the value to the lower bound.
    return !(value >= range.upper);
}

bool canStepDown(double value, const StepperRange& range) {
    return !(value <= range.lower);
}

double steppedUp(double value, const StepperRange& range) {
    if (std::isnan(value)) return range.lower;
    // With bounds 30 to 600 and step 10, 595 becomes 600 and a stored 5 becomes 30. std::clamp
    // would pass NaN through, hence the check before it.
    return std::clamp(value + range.step, range.lower, range.upper);
}

double steppedDown(double value, const StepperRange& range) {
    if (std::isnan(value)) return range.lower;
    return std::clamp(value - range.step, range.lower, range.upper);
}

std::int64_t wholeNumber(double value) {
    if (std::isnan(value)) return 0;
    constexpr double top = 9223372036854775808.0; // 2^63, the first double past the largest integer
    if (value >= top) return std::numeric_limits<std::int64_t>::max();
    // -2^63 is itself a valid integer, so only values below it saturate, while 2^63 already does
    // not fit. Casting a double outside the range would be undefined behaviour.
    if (value < -top) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

namespace {

// The order of textOrderLess, with each text composed once rather than at every comparison: the lists may hold
// tens of thousands of entries. `sortKey` gives the text an entry is ordered by; equal texts keep their order.
template <class Entry, class SortKey>
void sortByText(std::vector<Entry>& entries, SortKey sortKey) {
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order.emplace_back(text::composed(sortKey(entries[i])), i);
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        // Texts that differ in their raw bytes can compose to the same string; the raw text then
        // decides.
        return sortKey(entries[a.second]) < sortKey(entries[b.second]);
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    // Entries move only after the sort, because the comparator still reads their text through the
    // indexes.
    for (const auto& [composedText, i] : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

} // namespace

std::vector<std::string> limitKeys(const WatchdogPolicy& policy) {
    std::vector<std::string> keys;
    keys.reserve(policy.limits.size());
    for (const auto& [key, limit] : policy.limits)
        keys.push_back(key);
    sortByText(keys, [](const std::string& key) -> std::string_view { return key; });
    return keys;
}

std::vector<std::pair<std::string, std::string>> mutedRows(const std::map<std::string, std::string>& ignored) {
    std::vector<std::pair<std::string, std::string>> rows(ignored.begin(), ignored.end());
    sortByText(rows, [](const std::pair<std::string, std::string>& row) -> std::string_view { return row.second; });
    return rows;
}

NotificationRow notificationRow(bool enabled, bool denied, bool notDetermined, bool available) {
    // The order of the tests decides: a refusal wins even when notices are unavailable, while an
    // unasked permission without availability falls through to needsInstalledApp. With alerts off,
    // only availability counts.
    if (enabled && denied) return NotificationRow::denied;
    if (enabled && notDetermined && available) return NotificationRow::askPermission;
    if (available) return NotificationRow::nothing;
    return NotificationRow::needsInstalledApp;
}

bool snoozeRunning(const std::optional<Date>& snoozedUntil, Date now) {
    // A snooze that ends exactly at `now` is already over.
    return snoozedUntil && *snoozedUntil > now;
}

bool investigatesHeat(LoadAlert::Kind kind) {
    return kind == LoadAlert::Kind::thermal || kind == LoadAlert::Kind::fans;
}

} // namespace pv::settings_form
