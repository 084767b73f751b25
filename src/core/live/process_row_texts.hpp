#pragma once

// What one row of a live process table says: the running time, the start line, the processor, memory and
// ports cells with their accessibility labels and tooltips, the ports page's prominent ports, the stop
// button's wording and state, the monogram of the process icon, and the row's context menu with what its
// copy items put on the clipboard. Pure functions of the process, the page and the row's clock ("now": the
// date of the pass the row comes from), so every text is tested without a window.

#include "common/date.hpp"
#include "live/live_page.hpp"
#include "process/live_process.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ProcessRowTexts {
    // A ports cell whose socket list could not be read whole.
    static constexpr std::string_view unknown = "Unknown";
    static constexpr std::string_view noValue = "\u2014";
    static constexpr std::string_view runningForPrefix = "Running for ";
    static constexpr std::string_view startedPrefix = "Started ";
    static constexpr std::string_view agoSuffix = " ago";
    static constexpr std::string_view startUnavailable = "Start time unavailable";
    // Day, abbreviated month, hour (with the locale's day period) and minute.
    static constexpr std::string_view startDateSkeleton = "dMMMjm";

    static constexpr std::string_view cpuNotMeasured = "CPU not yet measured";
    static constexpr std::string_view cpuNotMeasuredHelp = "CPU needs two readable samples. Refresh to measure again.";
    static constexpr std::string_view cpuHelp = "100% CPU represents one logical core.";
    static constexpr std::string_view residentPrefix = "Resident RAM ";
    static constexpr std::string_view portsPrefix = "Ports ";
    static constexpr std::string_view portsUnavailable = "Ports unavailable";
    static constexpr std::string_view noObservedPorts = "No observed ports";

    static constexpr std::string_view moreSuffix = " more \u00b7 select to inspect";
    static constexpr std::string_view observedLocalhost = "Observed localhost";
    static constexpr std::string_view observedNonLoopback = "Observed non-loopback";
    static constexpr std::string_view observedMixed = "Observed mixed binds";
    static constexpr std::string_view partialCoverage = "Partial coverage";
    static constexpr std::string_view bindScopeNote =
        "Bind scope does not prove network reachability. Select the process for every endpoint.";
    // The prominent ports cell names at most this many ports.
    static constexpr std::size_t prominentPortLimit = 6;

    static constexpr std::string_view stopTitle = "Stop\u2026";
    static constexpr std::string_view reviewStopPrefix = "Review stop for ";
    static constexpr std::string_view agentStopHelp =
        "Review this agent and its observed children before stopping them.";
    static constexpr std::string_view portStopHelp = "Review this process before stopping it and releasing its ports.";

    // The row's name: the coding-agent label when there is one, else the process name.
    static const std::string& displayName(const LiveProcess& process);

    // "0m 45s", "1h 0m", "1d 1h"; "Unknown" for no duration, a non-number, or 2^63 seconds or more.
    static std::string uptime(std::optional<double> seconds);
    static std::string uptime(const LiveProcess& process, Date now);
    // "Running for " + the uptime.
    static std::string runningLabel(const LiveProcess& process, Date now);
    // "Started <day month hour:minute> · <uptime> ago", or "Start time unavailable".
    static std::string startSummary(const LiveProcess& process, Date now, std::string_view locale);
    // The same in the user's locale.
    static std::string startSummary(const LiveProcess& process, Date now);

    // "12.5%" or "—"; its label and tooltip.
    static std::string cpuText(const LiveProcess& process);
    static std::string cpuLabel(const LiveProcess& process);
    static std::string_view cpuTooltip(const LiveProcess& process);

    // The resident memory as a byte text (clamped to the signed range), in `locale` or the user's.
    static std::string memoryText(const LiveProcess& process, std::string_view locale);
    static std::string memoryText(const LiveProcess& process);
    static std::string memoryLabel(const std::string& memoryText);

    // The ports cell of the pages other than Ports.
    struct PortsCell {
        std::string text;
        std::string label;
        // True when it lists ports (drawn in the ports colour), false for "Unknown" and "—".
        bool listing = false;
    };
    static PortsCell portsCell(const LiveProcess& process);
    // One line per socket in the process's order: transport, a space, endpoint; joined by line feeds.
    static std::string endpointLines(const LiveProcess& process);

    // The first cell of the Ports page: ports matching the search first, at most six, and the bind scope.
    struct ProminentPorts {
        std::string ports;
        // "+2 more · select to inspect" when more than six distinct ports exist.
        std::optional<std::string> more;
        std::string scope;
        bool partial = false;
        std::string tooltip;
    };
    static ProminentPorts prominentPorts(const LiveProcess& process, std::string_view search);

    // The row's stop button.
    static bool stopEnabled(const LiveProcess& process, bool performingAction);
    static std::string stopLabel(const LiveProcess& process);
    static std::string stopTooltip(const LiveProcess& process, LivePage page);

    // A group's title row: the title, set apart so a name cannot move the count beside it, " · " and the
    // number of its rows.
    static std::string groupTitle(std::string_view title, std::size_t count);

    // The icon's two-letter monogram: the display name's first two user-perceived characters that are
    // letters or digits, upper-cased ("x-auto" reads XA, "(sd-pam)" SD); a name without any gives its first
    // two characters.
    static std::string monogram(const LiveProcess& process);
    // The same rule for any name (an application's, where it has no icon).
    static std::string monogram(std::string_view name);

    // The row's context menu.
    enum class Action { copyPid, copyProjectPath, openProjectFolder, revealExecutable, copyEndpoints, stopProcess, stopFamily };
    struct MenuItem {
        Action action;
        std::string_view title; // shown, lower case
        std::string_view label; // accessibility label
        bool enabled = true;
        // A divider goes above this item.
        bool dividerBefore = false;
    };
    // The items shown for `process`, in order; `family` is the process and all its descendants.
    static std::vector<MenuItem> menu(const LiveProcess& process, const std::vector<const LiveProcess*>& family);
    // What a copy item puts on the clipboard; empty for the other actions.
    static std::string clipboardText(Action action, const LiveProcess& process);

    ProcessRowTexts() = delete;
};

} // namespace pv
