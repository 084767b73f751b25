#include "alerts/load_contributor.hpp"

#include <utility>

namespace pv {

LoadContributor::LoadContributor(Kind kind, std::string name, std::string ignoreKey,
                                 std::shared_ptr<const WorkloadIndex> pass, const LiveProcess* owner,
                                 double cpuCores, uint64_t memoryBytes, Members members)
    : kind_(kind), name_(std::move(name)), ignoreKey_(std::move(ignoreKey)), pass_(std::move(pass)),
      owner_(owner), cpuCores_(cpuCores), memoryBytes_(memoryBytes), members_(std::move(members)) {}

std::vector<LiveProcess> LoadContributor::targets() const {
    if (detached_) return detached_->targets;
    // An application bundle is asked to quit as a whole, through its outermost process. An application the
    // desktop started (named by its desktop entry) has no one to ask: its own processes are stopped, and
    // nothing it started that runs apart from it, such as the shell of a terminal's tab.
    const bool desktopApp = kind_ == Kind::app && owner_->appPath() && owner_->appPath()->ends_with(".desktop");
    if (kind_ == Kind::app && !desktopApp) return {*owner_};
    std::vector<LiveProcess> out;
    for (const LiveProcess* p : pass_->descendants(*owner_))
        if (!desktopApp || (p->appPath() == owner_->appPath() && p->uid() == owner_->uid())) out.push_back(*p);
    if (out.empty()) out.push_back(*owner_);
    return out;
}

std::optional<std::string> LoadContributor::appPath() const {
    if (kind_ != Kind::app) return std::nullopt;
    return owner_->appPath();
}

LoadContributor LoadContributor::detached() const {
    LoadContributor copy = *this;
    if (detached_) return copy;
    auto own = std::make_shared<Detached>(Detached{*owner_, targets()});
    copy.owner_ = &own->owner;
    copy.detached_ = std::move(own);
    copy.pass_.reset();
    return copy;
}

bool operator==(const LoadContributor& a, const LoadContributor& b) {
    return a.kind_ == b.kind_ && a.name_ == b.name_ && a.ignoreKey_ == b.ignoreKey_ &&
           a.cpuCores_ == b.cpuCores_ && a.memoryBytes_ == b.memoryBytes_ && a.members_ == b.members_ &&
           *a.owner_ == *b.owner_ && a.targets() == b.targets();
}

} // namespace pv
