#pragma once

// Folds the processes of one attribution reading into recorded workloads: a coding-agent session, the
// processes inside one application bundle, the work an application launched, or a single process.

#include "process/live_process.hpp"
#include "records/recorded_workload.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct RecordedWorkloadGrouping {
    // Characters kept of a workload's display name.
    static constexpr std::size_t nameLength = 100;
    // Between a label and a process id: blank, middle dot, blank, "PID", blank.
    static constexpr std::string_view pidSeparator = " \u00B7 PID ";

    // Every process with a finite, non-negative processor reading (percent of one core), each instance
    // once, folded into workloads; ordered by processor use, highest first, then by id. Not cut.
    static std::vector<RecordedWorkload> group(std::vector<LiveProcess> processes);

    // How the processes of an application's workload are tied together: the application's systemd app unit,
    // its Flatpak instance record, or (where an application bundle holds the executable) the bundle path.
    static std::string_view appAssociation(const LiveProcess& member);

    // The display name of a label: line breaks and control characters removed, at most 100 characters.
    static std::string displayName(std::string_view label);
};

} // namespace pv
