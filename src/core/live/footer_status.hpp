#pragma once

// What the status bar under every live page says: the export's notice, the outcomes of the last stop, live
// or paused, how many rows the table shows, how fresh and how complete the socket inventory is, and what
// the monitor itself costs. Worked out from the live model's state on every redraw; the bar only shows it.

#include "live/live_model_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct FooterStatus {
    static constexpr std::string_view dismiss = "dismiss";
    static constexpr std::string_view dismissLabel = "Dismiss";
    static constexpr std::string_view lastActionPrefix = "Last process action · ";
    static constexpr std::string_view target = "target";
    static constexpr std::string_view targets = "targets";
    static constexpr std::string_view paused = "Paused";
    static constexpr std::string_view live = "Live · adaptive refresh";
    static constexpr std::string_view shownSuffix = " shown";
    static constexpr std::string_view socketsAwaiting = "Sockets awaiting refresh";
    static constexpr std::string_view portsPrefix = "Ports ";
    static constexpr std::string_view partialCoverage = "Partial coverage";
    static constexpr std::string_view overheadHelp =
        "PulseVorix's own process CPU and resident memory, plus the most recent collection duration. CPU "
        "includes its UI and sampling. This is measured overhead, not a performance-budget pass.";
    static constexpr std::string_view resourceEvidence = "Memory & thermals";
    static constexpr std::string_view resourceEvidenceSymbol = "thermometer.medium";

    // The export's result line, exactly as the export left it.
    std::optional<std::string> notice{};
    // "Last process action · N targets", while the last stop has outcomes.
    std::optional<std::string> lastAction{};
    // "<name> (<pid>): <outcome>", one per outcome in signalling order.
    std::vector<std::string> outcomeLines{};
    bool isPaused = false;
    std::string state{};
    std::string shown{};
    // Only with a snapshot: "Sockets awaiting refresh" or "Ports <time of day>".
    std::optional<std::string> sockets{};
    // The tooltip of "Partial coverage", present only when some process or socket list was unreadable.
    std::optional<std::string> coverageHelp{};
    // The monitor's own cost, as the live model words it.
    std::string overhead{};

    bool operator==(const FooterStatus&) const = default;

    // The bar for `state`, whose page table shows `shownRows` rows; `overhead` is the model's summary of
    // its own process; times of day in `timeLocale`.
    static FooterStatus of(const LiveModelState& state, std::int64_t shownRows, std::string overhead,
                           std::string_view timeLocale);
    static FooterStatus of(const LiveModelState& state, std::int64_t shownRows, std::string overhead);

    static std::string lastActionLabel(std::size_t targets);
    static std::string coverageTooltip(std::int64_t unavailableProcesses, std::int64_t incompleteSocketLists);
};

} // namespace pv
