/*
 * Builds the status bar's texts from one LiveModelState and keeps nothing between calls. The
 * four-argument `of` does the work and the shorter overload only supplies the current time locale.
 * Stop outcomes are worded against the processes of the current snapshot, or against an empty list
 * while there is none. The socket and coverage texts stay unset without a snapshot, so a reader
 * must test those optionals before showing them.
 */
#include "live/footer_status.hpp"

#include "actions/stop_review.hpp"
#include "common/date_text.hpp"
#include "common/display_format.hpp"
#include "common/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace pv {

std::string FooterStatus::lastActionLabel(std::size_t targets) {
    // The parameter `targets` hides the static member of the same name, so the plural word has to
    // be qualified; the unqualified name here would be the count.
    return std::string(lastActionPrefix) + display::counted(targets, target, FooterStatus::targets);
}

std::string FooterStatus::coverageTooltip(std::int64_t unavailableProcesses, std::int64_t incompleteSocketLists) {
    // Negative counts are raised to 0 before the cast, since -1 converted to an unsigned 64-bit
    // number would read as 18446744073709551615.
    return fmt::format("{} and {} unavailable. Permissions, process exits and scan limits can leave partial results.",
                       display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(unavailableProcesses, 0)),
                                        "process", "processes"),
                       display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(incompleteSocketLists, 0)),
                                        "socket inventory", "socket inventories"));
}

FooterStatus FooterStatus::of(const LiveModelState& state, std::int64_t shownRows, std::string overhead,
                              std::string_view timeLocale) {
    FooterStatus out;
    out.notice = state.exportNotice;
    if (!state.outcomes.empty()) {
        out.lastAction = lastActionLabel(state.outcomes.size());
        // `none` is a named object so that `current` can bind to a list in either case without
        // copying the snapshot's processes; it has to outlive the loop below.
        const std::vector<LiveProcess> none;
        const std::vector<LiveProcess>& current = state.snapshot ? state.snapshot->processes() : none;
        out.outcomeLines.reserve(state.outcomes.size());
        for (const StopResult& result : state.outcomes)
            out.outcomeLines.push_back(fmt::format("{} ({}): {}", text::isolated(result.process.name()),
                                                   result.process.id().pid,
                                                   StopReview::outcomeText(result, state.confirmedExits, current)));
    }
    out.isPaused = state.measurement.paused();
    out.state = std::string(out.isPaused ? paused : live);
    out.shown = fmt::format("{}{}", shownRows, shownSuffix);
    if (state.snapshot) {
        const LiveSnapshot& snapshot = *state.snapshot;
        // A ports date of `distantPast` stands for an inventory not taken yet, so no time of day
        // is formatted from it.
        out.sockets = snapshot.portsDate() == LiveSnapshot::distantPast
                          ? std::string(socketsAwaiting)
                          : std::string(portsPrefix) + date_text::format(snapshot.portsDate(), date_text::Style::none,
                                                                         date_text::Style::shortStyle, timeLocale);
        const auto& processes = snapshot.processes();
        const auto incomplete = std::count_if(processes.begin(), processes.end(),
                                              [](const LiveProcess& p) { return p.portsIncomplete(); });
        // One nonzero count is enough, and the tooltip then names both: 0 unavailable processes
        // and 2 incomplete lists give "0 processes and 2 socket inventories unavailable".
        if (snapshot.unavailableProcesses() > 0 || incomplete > 0)
            out.coverageHelp = coverageTooltip(snapshot.unavailableProcesses(), incomplete);
    }
    out.overhead = std::move(overhead);
    return out;
}

FooterStatus FooterStatus::of(const LiveModelState& state, std::int64_t shownRows, std::string overhead) {
    return of(state, shownRows, std::move(overhead), date_text::currentTimeLocale());
}

} // namespace pv
