#pragma once

// How load alerts reach the user as desktop notices: which alerts of one pass are posted, under which
// category and actions, with which title and body, what the notice carries back when the user acts on it,
// and the note that compares one later sample after a quit. Numbers written through C-style formats use a
// point whatever the locale; byte counts follow the user's locale.

#include "alerts/load_alert.hpp"
#include "common/date.hpp"
#include "common/json.hpp"
#include "process/process_identity.hpp"
#include "sampling/live_snapshot.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// The notice categories: an application that may be quit, a process or agent session that may be stopped,
// and everything else (alerts that name nothing that may be acted on, and notes).
enum class LoadAlertCategory { app, process, info };

template <> struct JsonEnumTable<LoadAlertCategory> {
    static constexpr std::array entries{
        std::pair{LoadAlertCategory::app, std::string_view("pulsevorix.load.app")},
        std::pair{LoadAlertCategory::process, std::string_view("pulsevorix.load.process")},
        std::pair{LoadAlertCategory::info, std::string_view("pulsevorix.load.info")},
    };
};

// One alert of this session as the recent-alert list keeps it, in memory only.
struct RecentAlert {
    // Fresh for every entry.
    std::string id;
    Date date;
    LoadAlert::Kind kind = LoadAlert::Kind::cpu;
    std::string title;
    std::string body;
    // The responsible workload's owner process, when the alert names one.
    std::optional<ProcessIdentity> identity;

    friend bool operator==(const RecentAlert&, const RecentAlert&) = default;
};

// What a posted alert carries back when the user acts on its notice: the request identifier, and the
// workload's ignore key and name (empty when it names none) and the kind's raw text.
struct LoadAlertUserInfo {
    std::string alert;
    std::string ignoreKey;
    std::string name;
    std::string kind;

    static LoadAlertUserInfo of(const LoadAlert& alert, std::string requestID);
    // The kind it names; nothing for a text that is no kind (a note carries none).
    std::optional<LoadAlert::Kind> alertKind() const;

    friend bool operator==(const LoadAlertUserInfo&, const LoadAlertUserInfo&) = default;
};

namespace alert_notices {

// Action identifiers of a notice.
inline constexpr std::string_view quitAction = "quit";
inline constexpr std::string_view muteAction = "mute";

struct Action {
    std::string_view identifier;
    std::string_view title;
    friend bool operator==(const Action&, const Action&) = default;
};

// The buttons of a category, in order; none for information.
std::span<const Action> actions(LoadAlertCategory category);

// An alert may be acted on when it names a workload whose owner process may be stopped.
bool actionable(const LoadAlert& alert);
LoadAlertCategory category(const LoadAlert& alert, bool actionable);

struct Content {
    std::string title;
    std::string body;
    friend bool operator==(const Content&, const Content&) = default;
};
// `withPid` names the workload with its owner's process id: "python3 (PID 4242)".
Content content(const LoadAlert& alert, bool actionable, bool withPid = false);
// For each alert of one pass, whether its notice names the owner's process id: when another alert of the
// pass names another workload by the same name, so two notices never read alike.
std::vector<bool> namedWithPid(std::span<const LoadAlert> alerts);

// A span of time: "N seconds" below 120 s, else "N minutes", both truncated.
std::string duration(double seconds);

// Lower ranks are posted first when several alerts of one pass share a posting key.
int postingRank(LoadAlert::Kind kind);
// "heat" for thermal and fan alerts; the kind's raw text without a workload; else the owner's pid and start
// time ("pid:started").
std::string postingKey(const LoadAlert& alert);
// The alerts of one pass to post, by index, in posting order: sorted stably by rank, one per posting key.
std::vector<std::size_t> postingPlan(std::span<const LoadAlert> alerts);

// An alert may be quit from its notice until it is this many seconds old.
inline constexpr double quitWindowSeconds = 600;
// The pause between a quit and its comparison note, seconds.
inline constexpr double followUpDelaySeconds = 40;

inline constexpr std::string_view followUpTitle = "After quitting";
// The comparison of the alert with the newest snapshot after a quit requested at `quitStart`; nothing when
// there is no snapshot, when it is not more than 5 s newer than the request, for heat and fan alerts, and
// for processor alerts missing either reading.
std::optional<std::string> followUpBody(const LoadAlert& alert, Date quitStart, const LiveSnapshot* newest);

} // namespace alert_notices
} // namespace pv
