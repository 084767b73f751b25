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
    // A process joins, by the first rule that applies: the coding-agent session above it (or its own); for
    // an application the desktop runs (LiveProcess::inDesktopApp), the one workload of that application and
    // user, whatever its parent; the outermost ancestor of the same application and user (or itself when it
    // has an application path); otherwise it is a workload of its own. A process listed twice counts once,
    // with its first reading.
    static std::vector<LoadContributor> group(std::vector<LiveProcess> processes);
    // The same over a list that never changes (a snapshot's), shared instead of copied.
    static std::vector<LoadContributor> group(std::shared_ptr<const std::vector<LiveProcess>> processes);

    // Every process of the owner's application and user in the pass, for an application the desktop runs:
    // tree by tree, each from its outermost process of the application, breadth first, the owner's tree
    // first. Processes below them that are not the application's (the shell of a terminal's tab) are left
    // out; the owner need not be in the pass.
    // With `otherUsers`, the processes of the same application that run as another user below a process of
    // the owner's user join them: a helper that took another user's id (a set-user-ID program) stays in the
    // unit it was started in, so it is as much of the application, though no stop reaches it.
    static std::vector<const LiveProcess*> applicationProcesses(const WorkloadIndex& pass, const LiveProcess& owner,
                                                                bool otherUsers = false);
};

} // namespace pv
