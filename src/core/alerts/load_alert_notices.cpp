/*
 * Turns load alerts into the wording, buttons and posting order of desktop notices. For one pass,
 * postingPlan picks which alerts are posted and namedWithPid tells which need a process id to be
 * told apart. The result of actionable() feeds both category(), which selects the buttons, and
 * content(), which writes the title and body. After a quit, followUpBody compares the alert's
 * stored reading with a newer snapshot. The functions keep no state between calls, so the caller
 * has to carry these results from one to the next.
 */
#include "alerts/load_alert_notices.hpp"

#include "alerts/load_alert_texts.hpp"
#include "common/display_format.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace pv {

LoadAlertUserInfo LoadAlertUserInfo::of(const LoadAlert& alert, std::string requestID) {
    LoadAlertUserInfo info;
    info.alert = std::move(requestID);
    // Without a contributor the key and name stay empty, while the kind is filled in either way.
    if (const auto& c = alert.contributor()) {
        info.ignoreKey = c->ignoreKey();
        info.name = c->name();
    }
    info.kind = std::string(enumText(alert.kind()));
    return info;
}

std::optional<LoadAlert::Kind> LoadAlertUserInfo::alertKind() const {
    return enumFromText<LoadAlert::Kind>(kind);
}

namespace alert_notices {
namespace {

constexpr std::array appActions{Action{quitAction, "Quit App"}, Action{muteAction, "Don't Alert for This App"}};
constexpr std::array processActions{Action{quitAction, "Stop Process"},
                                    Action{muteAction, "Don't Alert for This Process"}};

constexpr std::string_view reviewInvitation = "Open PulseVorix to review.";
constexpr std::string_view heatInvitation = "Open Fans & heat to investigate.";
// The leading space lets this be appended straight after a finished sentence; the later-sample
// caution works the same way.
constexpr std::string_view protectedSentence = " It is protected and can't be quit from here.";
constexpr std::string_view laterSampleCaution = " One later sample, not a controlled comparison.";
constexpr std::string_view arrow = " \u2192 ";

std::string shownName(const LoadContributor& c, bool withPid) {
    return withPid ? c.name() + " (PID " + std::to_string(c.owner().id().pid) + ")" : c.name();
}

// The workload's name as the processor texts write it: an application speaks for its helpers too, when it
// has any.
std::string workloadName(const LoadContributor& c, bool withPid) {
    return c.hasHelpers() ? shownName(c, withPid) + " and its helpers" : shownName(c, withPid);
}

std::string pressureText(MemoryPressureLevel level) {
    return std::string(enumText(level));
}

} // namespace

std::span<const Action> actions(LoadAlertCategory category) {
    switch (category) {
    case LoadAlertCategory::app: return appActions;
    case LoadAlertCategory::process: return processActions;
    case LoadAlertCategory::info: break;
    }
    return {};
}

bool actionable(const LoadAlert& alert) {
    // The contributor is tested first because the owner can only be asked about a stop restriction
    // when there is one.
    return alert.contributor() && !alert.contributor()->owner().stopRestriction();
}

LoadAlertCategory category(const LoadAlert& alert, bool actionable) {
    // An alert without a workload falls back to information even if the caller passes `actionable`
    // as true, as its buttons would have nothing to act on.
    if (!actionable || !alert.contributor()) return LoadAlertCategory::info;
    return alert.contributor()->kind() == LoadContributor::Kind::app ? LoadAlertCategory::app
                                                                     : LoadAlertCategory::process;
}

std::string duration(double seconds) {
    // Minutes start at 120 s, so the smallest value is 2 and no singular form is needed: 119 s
    // stays in seconds, and 150 s becomes "2 minutes".
    if (seconds < 120) {
        const std::string whole = alert_texts::truncated(seconds);
        // The singular is chosen from the truncated text, so 1.5 s also reads "1 second".
        return whole + (whole == "1" ? " second" : " seconds");
    }
    return alert_texts::truncated(seconds / 60) + " minutes";
}

Content content(const LoadAlert& alert, bool actionable, bool withPid) {
    const std::string d = duration(alert.duration());
    const auto& c = alert.contributor();
    // Empty when the workload may be acted on. Only the processor and memory bodies that name a
    // workload append it.
    const std::string p = actionable ? std::string() : std::string(protectedSentence);
    // An alert's own evidence sentence takes the place of the general invitation to open the
    // application.
    const auto detailOr = [&](std::string_view invitation) {
        return alert.detail() ? *alert.detail() : std::string(invitation);
    };
    switch (alert.kind()) {
    case LoadAlert::Kind::cpu: {
        // A negative count is raised to 0 before the cast, which would otherwise turn it into a
        // huge unsigned number.
        const std::string cores =
            display::counted(static_cast<std::uint64_t>(std::max(alert.coreCount(), 0)), "core", "cores");
        // With 6.4 cores in use the sentence starts "6.4 of"; with no reading it starts "most of".
        // It ends in a space because another sentence follows in both branches.
        const std::string busy = (alert.usedCores() ? display::fixed(*alert.usedCores(), 1) : std::string("most")) +
                                 " of " + cores + " busy for " + d + ". ";
        if (!c) return {"Sustained CPU load", busy + "No single app consistently led; open PulseVorix to review."};
        return {"Sustained CPU load",
                busy + workloadName(*c, withPid) + " used about " + display::fixed(c->cpuCores(), 1) + " cores." + p};
    }
    case LoadAlert::Kind::memory: {
        std::string title = "Memory pressure: " + pressureText(alert.pressure());
        const std::string elevated = "Pressure stayed elevated for " + d + ". ";
        if (!c) return {title, elevated + "No single app held most memory; open PulseVorix to review."};
        // Uses the plain name, without the "and its helpers" that the processor text adds.
        return {title, elevated + shownName(*c, withPid) + " holds the most memory (" +
                           display::byteCount(display::cappedByteCount(c->memoryBytes())) + ")." + p};
    }
    case LoadAlert::Kind::processCPU:
    case LoadAlert::Kind::largeMemory:
    case LoadAlert::Kind::memoryGrowth: {
        const char* title = alert.kind() == LoadAlert::Kind::processCPU    ? "Sustained workload CPU"
                            : alert.kind() == LoadAlert::Kind::largeMemory ? "Workload memory limit"
                                                                           : "Growing workload memory";
        // These kinds are written even without a contributor, under the generic word "Workload".
        return {title, (c ? workloadName(*c, withPid) : std::string("Workload")) + " \u00B7 " + d + ". " +
                           detailOr(reviewInvitation)};
    }
    case LoadAlert::Kind::thermal:
    case LoadAlert::Kind::fans:
        return {alert.kind() == LoadAlert::Kind::thermal ? "Sustained thermal pressure" : "Sustained high fan speed",
                d + ". " + detailOr(heatInvitation)};
    }
    // Reached only by a value outside the enumerators; the notice is then empty.
    return {};
}

std::vector<bool> namedWithPid(std::span<const LoadAlert> alerts) {
    std::vector<bool> out(alerts.size(), false);
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        const auto& mine = alerts[i].contributor();
        if (!mine) continue;
        for (std::size_t j = 0; j < alerts.size() && !out[i]; ++j) {
            const auto& other = alerts[j].contributor();
            // The same name must belong to a different owner process. Two "python3" alerts owned
            // by pids 10 and 20 both get their pid, while two alerts about pid 10 alone get none.
            // The test is symmetric, so both sides of a clash are marked.
            out[i] = j != i && other && other->name() == mine->name() && other->owner().id() != mine->owner().id();
        }
    }
    return out;
}

int postingRank(LoadAlert::Kind kind) {
    switch (kind) {
    case LoadAlert::Kind::thermal: return 0;
    case LoadAlert::Kind::memory: return 1;
    case LoadAlert::Kind::fans: return 2;
    case LoadAlert::Kind::cpu: return 3;
    case LoadAlert::Kind::processCPU: return 4;
    case LoadAlert::Kind::memoryGrowth: return 5;
    case LoadAlert::Kind::largeMemory: return 6;
    }
    return 7;
}

std::string postingKey(const LoadAlert& alert) {
    // Tested before the contributor, so thermal and fan alerts share one key whatever workload
    // they name.
    if (alert.kind() == LoadAlert::Kind::thermal || alert.kind() == LoadAlert::Kind::fans) return "heat";
    if (!alert.contributor()) return std::string(enumText(alert.kind()));
    const ProcessIdentity& owner = alert.contributor()->owner().id();
    // The start time keeps a reused pid from being taken for the earlier process.
    return std::to_string(owner.pid) + ":" + std::to_string(owner.started);
}

std::vector<std::size_t> postingPlan(std::span<const LoadAlert> alerts) {
    std::vector<std::size_t> order(alerts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted rather than alerts, so the plan refers to the caller's order. Stability
    // keeps alerts of equal rank in the order they came.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return postingRank(alerts[a].kind()) < postingRank(alerts[b].kind());
    });
    std::unordered_set<std::string> keys;
    std::vector<std::size_t> plan;
    // The first alert to claim a key wins, which is why sorting comes first. Given fans, cpu for
    // owner A, thermal and processCPU for owner A, the sorted indices are 2, 0, 1, 3 and the plan
    // is 2, 1.
    for (const std::size_t i : order)
        if (keys.insert(postingKey(alerts[i])).second) plan.push_back(i);
    return plan;
}

std::optional<std::string> followUpBody(const LoadAlert& alert, Date quitStart, const LiveSnapshot* newest) {
    // A sample exactly 5 s after the request is still refused; it has to be later than that.
    if (!newest || !(newest->date() > quitStart.adding(5))) return std::nullopt;
    std::string comparison;
    switch (alert.kind()) {
    case LoadAlert::Kind::cpu:
    case LoadAlert::Kind::processCPU: {
        // Both processor kinds compare whole-machine use, not the workload's own share, hence the
        // "System" label for processCPU.
        const auto& now = newest->system().usedCPUCores;
        if (!alert.usedCores() || !now) return std::nullopt;
        comparison = std::string(alert.kind() == LoadAlert::Kind::cpu ? "CPU in use: " : "System CPU in use: ") +
                     display::fixed(*alert.usedCores(), 1) + std::string(arrow) + display::fixed(*now, 1) +
                     " cores.";
        break;
    }
    case LoadAlert::Kind::memory:
    case LoadAlert::Kind::largeMemory:
    case LoadAlert::Kind::memoryGrowth:
        // All three memory kinds compare the pressure level, even those raised about one
        // workload's size or growth.
        comparison = "Memory pressure: " + pressureText(alert.pressure()) + std::string(arrow) +
                     pressureText(newest->pressure()) + ".";
        break;
    case LoadAlert::Kind::thermal:
    case LoadAlert::Kind::fans: return std::nullopt;
    }
    return comparison + std::string(laterSampleCaution);
}

} // namespace alert_notices
} // namespace pv
