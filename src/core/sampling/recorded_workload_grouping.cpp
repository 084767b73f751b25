/*
 * Each process is given one owner, tried in this order: the agent the index names for it, the
 * process itself when it has an application path, its first ancestor with one, else itself. The
 * owner and the way it was found make a key, and processes with equal keys add their cores to one
 * accumulator. Helper suffixes, digests and the order of the result wait until the last process is
 * in, since they depend on final counts and sums.
 */
#include "sampling/recorded_workload_grouping.hpp"

#include "common/sha256.hpp"
#include "common/text.hpp"
#include "process/workload_index.hpp"
#include "records/incident_evidence.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <unordered_map>
#include <unordered_set>

namespace pv {
namespace {

// Marks the keys that must be digested before they leave group(), and stays readable in front of
// the digest.
constexpr std::string_view appKeyPrefix = "app:";

struct Accumulator {
    std::string key;
    std::string label; // of an application, its name: the helpers are named once they are counted
    std::string_view association;
    double cores = 0;
    int64_t count = 0;
};

} // namespace

// Cleaning comes before the cut, so dropped characters use up none of nameLength; cutting by
// grapheme keeps a combined character whole.
std::string RecordedWorkloadGrouping::displayName(std::string_view label) {
    // The program's one cleaner drops the same characters; this name keeps fewer of what remains.
    return std::string(text::prefixGraphemes(ForegroundEvidence::clean(label), nameLength));
}

std::string_view RecordedWorkloadGrouping::appAssociation(const LiveProcess& member) {
    if (!member.inDesktopApp()) return RecordedWorkload::appBundleAssociation;
    return member.appSource() == LiveProcess::AppSource::flatpak ? RecordedWorkload::flatpakInstanceAssociation
                                                                 : RecordedWorkload::appUnitAssociation;
}

std::vector<RecordedWorkload> RecordedWorkloadGrouping::group(std::vector<LiveProcess> processes) {
    const WorkloadIndex index(std::move(processes));
    std::unordered_set<ProcessIdentity> seen;
    std::unordered_map<std::string, std::size_t> slots;
    std::vector<Accumulator> groups;

    for (const LiveProcess& p : index.processes()) {
        // The identity is noted before the reading is checked, so the first row of an instance
        // decides even when it has no usable reading.
        if (!seen.insert(p.id()).second) continue;
        if (!p.cpu() || !std::isfinite(*p.cpu()) || *p.cpu() < 0) continue;

        const LiveProcess* owner = nullptr;
        std::string label;
        std::string_view association;
        if (const LiveProcess* agent = index.agentOwner(p)) {
            owner = agent;
            label = fmt::format("{}{}{}", agent->agent() ? *agent->agent() : agent->name(), pidSeparator,
                                agent->id().pid);
            association = RecordedWorkload::agentAssociation;
        } else {
            if (p.appPath()) {
                owner = &p;
            } else {
                for (const LiveProcess* ancestor : index.ancestors(p))
                    if (ancestor->appPath()) {
                        owner = ancestor;
                        break;
                    }
            }
            if (owner != nullptr) {
                const std::string base = owner->appDisplayName();
                if (p.appPath()) {
                    label = base;
                    association = appAssociation(p);
                } else {
                    label = base + "-launched work";
                    association = RecordedWorkload::launchAncestryAssociation;
                }
            } else {
                owner = &p;
                label = fmt::format("{}{}{}", p.name(), pidSeparator, p.id().pid);
                association = RecordedWorkload::individualProcessAssociation;
            }
        }

        // Members of an application share user and path, so two instances of it merge: uid 1000
        // and /opt/a give "app:1000:/opt/a". Agents, launched work and single processes are keyed
        // by the owner's pid, start time and label; the label keeps "X-launched work" apart from
        // other work of the same owner.
        const std::string key =
            owner->appPath() && !owner->agent() && p.appPath()
                ? fmt::format("{}{}:{}", appKeyPrefix, owner->uid(), *owner->appPath())
                : fmt::format("process:{}:{}:{}", owner->id().pid, owner->id().started, label);
        // Slots hold positions, not pointers, because push_back may move the accumulators. The
        // first member sets label and association; later ones just add to the sums.
        auto [slot, inserted] = slots.try_emplace(key, groups.size());
        if (inserted) groups.push_back(Accumulator{key, std::move(label), association, 0, 0});
        Accumulator& group = groups[slot->second];
        // A reading of 250 percent of one core adds 2.5 cores.
        group.cores += *p.cpu() / 100;
        group.count += 1;
    }

    std::vector<RecordedWorkload> out;
    out.reserve(groups.size());
    for (Accumulator& group : groups) {
        // An application's key names its user and path; stored evidence carries only its digest.
        std::string id = group.key.starts_with(appKeyPrefix)
                             ? std::string(appKeyPrefix) + sha256Hex(group.key)
                             : std::move(group.key);
        // An application of one process has no helpers to speak for.
        const bool application = group.association == RecordedWorkload::appBundleAssociation ||
                                 group.association == RecordedWorkload::appUnitAssociation ||
                                 group.association == RecordedWorkload::flatpakInstanceAssociation;
        if (application && group.count > 1) group.label += " & helpers";
        out.push_back(RecordedWorkload{std::move(id), displayName(group.label),
                                       std::string(group.association), group.cores, group.count});
    }
    // Equal loads fall back to the id, so the same input gives the same order. NaN readings were
    // skipped above; they would break this comparison.
    std::sort(out.begin(), out.end(), [](const RecordedWorkload& a, const RecordedWorkload& b) {
        if (a.cpuCores != b.cpuCores) return a.cpuCores > b.cpuCores;
        return a.id < b.id;
    });
    return out;
}

} // namespace pv
