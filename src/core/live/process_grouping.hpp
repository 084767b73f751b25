#pragma once

// The sections of a live table: one group per kind, application or category, in a stable order.

#include "live/live_page.hpp"
#include "live/process_rows.hpp"
#include "process/live_process.hpp"
#include "process/workload_index.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ProcessGroup {
    std::string title; // empty when not grouped
    ProcessRows rows;  // sharing the grouped rows' list

    const std::string& id() const { return title; }
    friend bool operator==(const ProcessGroup&, const ProcessGroup&) = default;
};

struct ProcessGroups {
    static constexpr std::string_view kindAgents = "Agents";
    static constexpr std::string_view kindApps = "Apps";
    static constexpr std::string_view kindSystem = "System services";
    static constexpr std::string_view kindOther = "Other";
    static constexpr std::array<std::string_view, 4> kindOrder = {kindAgents, kindApps, kindSystem, kindOther};

    static constexpr std::string_view noAppContext = "No app context";
    static constexpr std::string_view categoryAgentTools = "Agent tools";
    static constexpr std::string_view categoryApplications = "Applications";
    static constexpr std::string_view categoryOther = "Other processes";

    // Splits a page's rows (in their order) into groups; rows keep their relative order in each group.
    static std::vector<ProcessGroup> group(const ProcessRows& rows, ProcessGrouping grouping,
                                           const WorkloadIndex& index);

    // The group title of one process under a grouping other than none.
    static std::string title(const LiveProcess& process, ProcessGrouping grouping, const WorkloadIndex& index);
};

} // namespace pv
