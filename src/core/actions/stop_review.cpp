/*
 * Builds the process lists a stop works on, then records and words its results. Lists hold copies
 * taken from a snapshot or the workload index, so they stay as reviewed while the live data moves
 * on. Processes are matched by identity throughout, and input order is kept until signalOrder
 * turns it round just before signalling.
 */
#include "actions/stop_review.hpp"

#include <algorithm>

namespace pv {

std::vector<LiveProcess> StopReview::stoppable(std::span<const LiveProcess> processes) {
    std::vector<LiveProcess> kept;
    for (const auto& p : processes)
        if (!p.stopRestriction()) kept.push_back(p);
    return kept;
}

std::vector<LiveProcess> StopReview::selected(std::span<const LiveProcess> snapshot,
                                              const std::unordered_set<ProcessIdentity>& selection) {
    std::vector<LiveProcess> chosen;
    if (selection.empty()) return chosen;
    for (const auto& p : snapshot)
        if (selection.contains(p.id())) chosen.push_back(p);
    return chosen;
}

std::vector<LiveProcess> StopReview::rowTargets(const LiveProcess& row, bool wholeAgentSession,
                                                const WorkloadIndex& index) {
    if (!wholeAgentSession) return {row};
    std::vector<LiveProcess> tree;
    for (const LiveProcess* p : index.descendants(row))
        tree.push_back(*p);
    return tree;
}

std::vector<LiveProcess> StopReview::families(std::span<const LiveProcess> processes,
                                              const WorkloadIndex& index) {
    std::vector<LiveProcess> members;
    std::unordered_set<ProcessIdentity> listed;
    // Overlapping trees are merged here: for parent A with child B, passing A then B yields A, B,
    // because B's own tree adds nothing new.
    for (const auto& root : processes)
        for (const LiveProcess* p : index.descendants(root))
            if (listed.insert(p->id()).second) members.push_back(*p);
    return members;
}

std::vector<LiveProcess> StopReview::signalOrder(std::vector<LiveProcess> reviewOrder) {
    // Root, child, grandchild becomes grandchild, child, root.
    std::reverse(reviewOrder.begin(), reviewOrder.end());
    return reviewOrder;
}

void StopReview::journal(ProcessLifecycleJournal& journal, std::span<const StopResult> results, bool force,
                         const std::vector<LiveProcess>& observed, std::optional<std::string_view> request) {
    // The date alone decides whether an entry is made; signalSent is handed on as a separate fact,
    // so neither can stand in for the other.
    for (const auto& result : results)
        if (result.signalDate)
            journal.record(result.process, *result.signalDate, force, result.signalSent, observed, request);
}

std::string StopReview::outcomeText(const StopResult& result,
                                    const std::unordered_set<ProcessIdentity>& confirmedExits,
                                    std::span<const LiveProcess> snapshot) {
    if (!result.signalSent) return result.message;
    const ProcessIdentity& id = result.process.id();
    // A confirmed exit wins even if the snapshot still lists the process. Absence from the
    // snapshot alone is not taken as an exit, hence the separate unconfirmed text.
    if (confirmedExits.contains(id)) return std::string(exitConfirmed);
    const bool present =
        std::any_of(snapshot.begin(), snapshot.end(), [&](const LiveProcess& p) { return p.id() == id; });
    return std::string(present ? stillObserved : exitNotConfirmed);
}

} // namespace pv
