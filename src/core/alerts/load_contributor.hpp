#pragma once

#include "process/live_process.hpp"
#include "process/process_identity.hpp"
#include "process/workload_index.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pv {

// One workload that can carry load: an application with its helpers, a coding-agent session, or a single
// process. Made only by LoadContributors::group; everyone else reads it.
//
// A contributor fresh from grouping shares its pass's process index with the other contributors of that
// pass, so grouping thousands of processes copies none of them and `targets()` walks the tree only when a
// caller asks. `detached()` gives a copy that owns just its owner and targets; whatever is kept beyond the
// pass (an alert in a recent-alert list) holds that instead of the whole pass.
class LoadContributor {
public:
    enum class Kind { app, agent, process };

    // The identities of the member processes, ordered by (pid, start time) without repeats: a set, kept as
    // a sorted list because most workloads have one member and the watchdog compares them every pass.
    using Members = std::vector<ProcessIdentity>;

    Kind kind() const { return kind_; }
    // The name shown to the user.
    const std::string& name() const { return name_; }
    // The stable key of the workload across passes; mutes and per-workload limits are keyed by it.
    const std::string& ignoreKey() const { return ignoreKey_; }
    // The process that stands for the workload.
    const LiveProcess& owner() const { return *owner_; }
    // The processes a quit or stop action addresses: the owner alone for an application bundle, every
    // process of the application and its user for an application the desktop runs (named through its app
    // unit or Flatpak instance; LoadContributors::applicationProcesses), otherwise the owner and everything
    // below it in the pass, breadth first.
    std::vector<LiveProcess> targets() const;
    // The same over a later pass: an application the desktop runs is looked for again there, so a quit
    // reaches what it started since (a second launch, a new helper); the other kinds keep their targets.
    std::vector<LiveProcess> targetsIn(const WorkloadIndex& pass) const;
    // How many of the workload's processes a later pass still holds: of an application the desktop runs,
    // every process of it and its user, and those of it that run as another user below that user's processes
    // (LoadContributors::applicationProcesses); otherwise the
    // targets, by identity. The processes named in `leftOut` (found outside the application when it was
    // stopped, which that pass may not show yet) are not counted.
    std::size_t stillRunning(const WorkloadIndex& now, std::span<const ProcessIdentity> leftOut = {}) const;
    // Processor use of all members, cores (1.0 = one core fully busy).
    double cpuCores() const { return cpuCores_; }
    // Resident memory of all members, bytes.
    uint64_t memoryBytes() const { return memoryBytes_; }
    const Members& memberIdentities() const { return members_; }
    // An application workload of more than one process: its name speaks for its helpers too.
    bool hasHelpers() const { return kind_ == Kind::app && members_.size() > 1; }
    // The owner's application path for an application workload; nothing for the other kinds.
    std::optional<std::string> appPath() const;

    LoadContributor detached() const;

    friend bool operator==(const LoadContributor& a, const LoadContributor& b);

private:
    friend struct LoadContributors;

    bool desktopApplication() const;
    std::vector<LiveProcess> applicationTargets(const WorkloadIndex& pass) const;

    // The processes a contributor points into: the pass's whole index, or its own owner and targets.
    struct Detached {
        LiveProcess owner;
        std::vector<LiveProcess> targets;
    };

    LoadContributor(Kind kind, std::string name, std::string ignoreKey,
                    std::shared_ptr<const WorkloadIndex> pass, const LiveProcess* owner, double cpuCores,
                    uint64_t memoryBytes, Members members);

    Kind kind_ = Kind::process;
    std::string name_;
    std::string ignoreKey_;
    std::shared_ptr<const WorkloadIndex> pass_; // empty once detached
    std::shared_ptr<const Detached> detached_;  // set once detached
    const LiveProcess* owner_ = nullptr;        // into pass_ or detached_
    double cpuCores_ = 0;
    uint64_t memoryBytes_ = 0;
    Members members_;
};

template <> struct JsonEnumTable<LoadContributor::Kind> {
    static constexpr std::array entries{
        std::pair{LoadContributor::Kind::app, std::string_view("app")},
        std::pair{LoadContributor::Kind::agent, std::string_view("agent")},
        std::pair{LoadContributor::Kind::process, std::string_view("process")},
    };
};

} // namespace pv
