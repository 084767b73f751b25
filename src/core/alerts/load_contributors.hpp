#pragma once

#include "alerts/load_contributor.hpp"
#include "process/live_process.hpp"

#include <memory>
#include <vector>

namespace pv {

// Turns the process list of one pass into workloads. Stateless.
struct LoadContributors {
    // One contributor per distinct owner, in the order in which the owners are first met in the list, so the
    // same list always gives the same order and every tie broken by position is broken the same way.
    //
    // A process joins, by the first rule that applies: the coding-agent session above it (or its own); the
    // outermost ancestor of the same application and user (or itself when it has an application path);
    // otherwise it is a workload of its own.
    static std::vector<LoadContributor> group(std::vector<LiveProcess> processes);
    // The same over a list that never changes (a snapshot's), shared instead of copied.
    static std::vector<LoadContributor> group(std::shared_ptr<const std::vector<LiveProcess>> processes);
};

} // namespace pv
