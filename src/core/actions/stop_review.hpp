#pragma once

#include "knowledge/process_lifecycle_journal.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"
#include "process/stop_result.hpp"
#include "process/workload_index.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pv {

// The decisions of the two-step stop: which processes a review holds, in which order they are signalled,
// what the journal notes afterwards and how each outcome reads. The live model owns the state (the open
// review, the outcomes, the busy flag) and calls these; they are pure and any thread may use them.
struct StopReview {
    // The processes that may be stopped, in the given order. A review opens only when this is not empty.
    static std::vector<LiveProcess> stoppable(std::span<const LiveProcess> processes);

    // The processes of a snapshot, in snapshot order, whose identity is selected.
    static std::vector<LiveProcess> selected(std::span<const LiveProcess> snapshot,
                                             const std::unordered_set<ProcessIdentity>& selection);

    // The targets of a row's stop action: the whole tree of an agent session (the row first, then its
    // descendants; nothing when the row is no longer in the index), or the row alone.
    static std::vector<LiveProcess> rowTargets(const LiveProcess& row, bool wholeAgentSession,
                                               const WorkloadIndex& index);

    // Each process with all its descendants, each identity once (its first occurrence).
    static std::vector<LiveProcess> families(std::span<const LiveProcess> processes,
                                             const WorkloadIndex& index);

    // The order signals are sent in: reversed, so that in a family (root first) every descendant is
    // signalled before the process it descends from.
    static std::vector<LiveProcess> signalOrder(std::vector<LiveProcess> reviewOrder);

    // Notes every result that carries a signal date in the journal, in order; a process that was skipped,
    // had exited or could not be signalled leaves no entry. `observed` is the snapshot at confirmation.
    static void journal(ProcessLifecycleJournal& journal, std::span<const StopResult> results, bool force,
                        const std::vector<LiveProcess>& observed,
                        std::optional<std::string_view> request = std::nullopt);

    // How one outcome reads after the stop: the reason when no signal went out; otherwise whether a
    // refresh pass has confirmed the exit, the process is still in the newest snapshot, or neither.
    static std::string outcomeText(const StopResult& result,
                                   const std::unordered_set<ProcessIdentity>& confirmedExits,
                                   std::span<const LiveProcess> snapshot);

    // Whether a confirmation may run now: a review is open and no other stop or quit runs. A confirmation
    // that arrives while a quit runs is refused and the review stays open, so it can be confirmed again.
    static bool mayConfirm(bool reviewOpen, bool performingAction) { return reviewOpen && !performingAction; }

    static constexpr std::string_view exitConfirmed = "Exit confirmed; original process identity is gone";
    static constexpr std::string_view stillObserved = "Signal sent; process still observed";
    static constexpr std::string_view exitNotConfirmed =
        "Signal sent; exit not confirmed (inspection unavailable)";
};

} // namespace pv
