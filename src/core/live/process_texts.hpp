#pragma once

// The small read-only texts and look-ups of the live pages: the processes behind a toolbar metric, the one
// line that says what a process is, the subtitle under its name, the footer line about the monitor's own
// cost, and the current reading of a remembered process.

#include "live/live_model_state.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"
#include "process/workload_index.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pv {

struct ProcessTexts {
    static constexpr std::string_view separator = " · ";
    static constexpr std::string_view codingAgentSuffix = " coding agent";
    static constexpr std::string_view suspendedSuffix = " · suspended by Linux";
    static constexpr std::string_view insidePrefix = "Inside ";
    static constexpr std::string_view executablePrefix = "Executable: ";
    static constexpr std::string_view executableUnavailable = "Executable unavailable";
    static constexpr std::string_view ancestorSuffix = " ancestor";
    static constexpr std::string_view pidPrefix = "PID ";
    static constexpr std::string_view monitorMeasuring = "Monitor measuring";
    static constexpr std::string_view cpuMeasuring = "CPU measuring";
    static constexpr std::string_view scanUnavailable = "unavailable";

    // At most `limit` processes of the snapshot behind a toolbar metric: for sockets those listening, most
    // ports first; for the memory metrics all, most resident memory first; equal ones by pid.
    static std::vector<LiveProcess> topContributors(const LiveSnapshot* snapshot, ToolbarMetric metric,
                                                    std::int64_t limit);

    // What a process is: agent, catalogued role, application, or executable; with the enclosing
    // application when the process has none of its own.
    static std::string processContext(const LiveProcess& process, const WorkloadIndex& index);

    // Category, application or working folder, then the pid.
    static std::string processSubtitle(const LiveProcess& process);

    // The executable's path and the working folder as a line shows them: cleaned (text::shownText), since
    // the process keeps them as the bytes that name the files. An unknown executable reads "Executable
    // unavailable"; an unknown folder is empty.
    static std::string executableLine(const LiveProcess& process);
    static std::string directoryLine(const LiveProcess& process);

    // "Monitor 1.2% CPU · 80 MiB · scan 35 ms": the monitor's own process, found by `ownPid`.
    static std::string observerSummary(const LiveSnapshot* snapshot, std::int32_t ownPid);
    static std::string observerSummary(const LiveSnapshot* snapshot, std::int32_t ownPid, std::string_view locale);

    // The snapshot's process with the same identity, or null.
    static const LiveProcess* observedProcess(const LiveSnapshot* snapshot, const LiveProcess& process);

    // The first process of the snapshot, in snapshot order, whose identity is selected; or null.
    static const LiveProcess* selected(const LiveSnapshot* snapshot,
                                       const std::unordered_set<ProcessIdentity>& selection);
};

} // namespace pv
