#pragma once

// The texts of the list behind a metric tile: its heading, what an empty list says, the note on what the
// ranking does and does not prove, and each row's name, value and hint. The ranking itself is
// ProcessTexts::topContributors.

#include "live/live_model_state.hpp"
#include "process/live_process.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pv {

struct TopContributors {
    // How many rows the list shows at most.
    static constexpr std::int64_t limit = 8;

    static constexpr std::string_view done = "Done";
    static constexpr std::string_view residentHeading = "Largest resident processes";
    static constexpr std::string_view socketsHeading = "Most open sockets";
    static constexpr std::string_view residentEmpty = "Waiting for the first local sample\u2026";
    static constexpr std::string_view socketsEmpty =
        "No TCP listeners or bound UDP ports observed in the latest scan.";
    static constexpr std::string_view ramNote =
        "Resident RAM includes shared memory; these rows do not add up to system RAM. Selecting a row "
        "highlights the process when it is listed.";
    static constexpr std::string_view pressureNote =
        "Memory pressure is a whole-system signal. These are the largest resident processes observed, not "
        "proven pressure causes.";
    // Linux does report swap per process (VmSwap); the list still ranks resident memory.
    static constexpr std::string_view swapNote =
        "Linux reports swap per process, but this list ranks resident memory. These are the largest resident "
        "processes observed, not proven swap users.";
    static constexpr std::string_view socketsNote =
        "TCP listeners and bound UDP ports observed in the latest socket scan. Bind scope does not prove "
        "network reachability.";
    static constexpr std::string_view selectPrefix = "Select ";
    static constexpr std::string_view selectSuffix = " in the list";

    static std::string_view heading(ToolbarMetric metric);
    static std::string_view emptyText(ToolbarMetric metric);
    static std::string_view note(ToolbarMetric metric);

    // The coding-agent label when the process has one, else its name.
    static const std::string& name(const LiveProcess& process);
    // Listening ports for sockets, resident memory as a byte text for the memory metrics.
    static std::string value(ToolbarMetric metric, const LiveProcess& process);
    // "Select <name> in the list": a row's hint and tooltip.
    static std::string selectHint(const LiveProcess& process);

    TopContributors() = delete;
};

} // namespace pv
