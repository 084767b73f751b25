/*
 * Answers which processes a workload covers, either from the shared index of its pass or from a
 * small copy of its own. The raw owner pointer leads into whichever of the two is held, so storage
 * and pointer have to change together. Desktop applications are searched for afresh in a pass,
 * while other kinds work from the owner or its tree.
 */
#include "alerts/load_contributor.hpp"

#include "alerts/load_contributors.hpp"

#include <algorithm>
#include <utility>

namespace pv {

LoadContributor::LoadContributor(Kind kind, std::string name, std::string ignoreKey,
                                 std::shared_ptr<const WorkloadIndex> pass, const LiveProcess* owner,
                                 double cpuCores, uint64_t memoryBytes, Members members)
    : kind_(kind), name_(std::move(name)), ignoreKey_(std::move(ignoreKey)), pass_(std::move(pass)),
      owner_(owner), cpuCores_(cpuCores), memoryBytes_(memoryBytes), members_(std::move(members)) {}

std::vector<LiveProcess> LoadContributor::targets() const {
    // Has to come first: a detached contributor has no pass, and the lines below dereference it.
    if (detached_) return detached_->targets;
    if (desktopApplication()) return applicationTargets(*pass_);
    // An application bundle is asked to quit as a whole, through its outermost process.
    if (kind_ == Kind::app) return {*owner_};
    std::vector<LiveProcess> out;
    for (const LiveProcess* p : pass_->descendants(*owner_))
        out.push_back(*p);
    if (out.empty()) out.push_back(*owner_);
    return out;
}

std::vector<LiveProcess> LoadContributor::targetsIn(const WorkloadIndex& pass) const {
    return desktopApplication() ? applicationTargets(pass) : targets();
}

std::vector<LiveProcess> LoadContributor::applicationTargets(const WorkloadIndex& pass) const {
    // An application the desktop runs has no one to ask: every process of it and its user is stopped,
    // whatever its parent, and nothing it started that runs apart from it, such as the shell of a
    // terminal's tab.
    std::vector<LiveProcess> out;
    // Processes running as another user are not asked for here, yet stillRunning counts them, so
    // its count can stay above zero after every target has ended.
    for (const LiveProcess* p : LoadContributors::applicationProcesses(pass, *owner_))
        out.push_back(*p);
    return out;
}

std::size_t LoadContributor::stillRunning(const WorkloadIndex& now, std::span<const ProcessIdentity> leftOut) const {
    const auto counted = [&](const ProcessIdentity& id) {
        return std::find(leftOut.begin(), leftOut.end(), id) == leftOut.end();
    };
    std::size_t count = 0;
    if (desktopApplication()) {
        for (const LiveProcess* p : LoadContributors::applicationProcesses(now, *owner_, true))
            count += counted(p->id());
        return count;
    }
    // Looking up the pid alone is not enough, because the system reuses pids: a new process under
    // an old target's pid has another identity and is not counted.
    for (const LiveProcess& target : targets())
        if (const LiveProcess* p = now.byPID(target.id().pid); p != nullptr && p->id() == target.id())
            count += counted(p->id());
    return count;
}

bool LoadContributor::desktopApplication() const {
    return kind_ == Kind::app && owner_->inDesktopApp();
}

std::optional<std::string> LoadContributor::appPath() const {
    if (kind_ != Kind::app) return std::nullopt;
    return owner_->appPath();
}

LoadContributor LoadContributor::detached() const {
    LoadContributor copy = *this;
    if (detached_) return copy;
    // The targets must be gathered while the pass is still held, as finding them may walk its
    // tree.
    auto own = std::make_shared<Detached>(Detached{*owner_, targets()});
    // The address is taken before `own` is moved from. It stays valid afterwards, because moving
    // the shared pointer does not move the object, and later copies share it.
    copy.owner_ = &own->owner;
    copy.detached_ = std::move(own);
    copy.pass_.reset();
    return copy;
}

// Owners and targets are compared by value, not by address, so a detached copy can equal its
// source. The targets come last because they may need a tree walk, which an earlier difference
// avoids.
bool operator==(const LoadContributor& a, const LoadContributor& b) {
    return a.kind_ == b.kind_ && a.name_ == b.name_ && a.ignoreKey_ == b.ignoreKey_ &&
           a.cpuCores_ == b.cpuCores_ && a.memoryBytes_ == b.memoryBytes_ && a.members_ == b.members_ &&
           *a.owner_ == *b.owner_ && a.targets() == b.targets();
}

} // namespace pv
