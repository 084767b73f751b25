#pragma once

// The workloads the Fans & heat page lists under "What is happening now": the snapshot's processes grouped
// into workloads, those using at least a tenth of a core (kernel_task left out), largest first, at most
// five, each with the texts of its row.

#include "alerts/load_contributor.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace pv {

struct FanLiveRow {
    // The workload the row's inspect action hands over.
    LoadContributor contributor;
    // The workload's name, " and helpers" added for an application.
    std::string name;
    // "PID <owner>", and for a coding agent working in a folder other than the root " · <folder name>".
    std::string detail;
    // "%.1f cores".
    std::string load;
};

struct FanLiveRows {
    static constexpr double minimumCores = 0.1;
    static constexpr std::size_t maximumRows = 5;

    // Groups the snapshot's processes, keeps the workloads at or above the floor (a reading that is not a
    // number fails it) whose owner is not kernel_task, sorts them by load, largest first, keeping the
    // grouping's order among equals, and makes the first five rows.
    static std::vector<FanLiveRow> rows(const LiveSnapshot& snapshot);

    FanLiveRows() = delete;
};

} // namespace pv
