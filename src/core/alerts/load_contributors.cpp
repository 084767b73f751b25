#include "alerts/load_contributors.hpp"

#include "common/text.hpp"
#include "process/process_understanding.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pv {
namespace {

using Kind = LoadContributor::Kind;

// One workload while the list is walked.
struct Entry {
    Kind kind;
    std::size_t owner; // position in the index's list
    double cpuCores = 0;
    uint64_t memoryBytes = 0;
    LoadContributor::Members members;
};

// A reading in percent of one core as cores; missing or not finite adds nothing, negative counts as 0.
double cores(const std::optional<double>& percent) {
    if (!percent || !std::isfinite(*percent)) return 0;
    return std::max(*percent, 0.0) / 100.0;
}

// The outermost ancestor of the same application and user, or the process itself.
const LiveProcess* applicationOwner(const WorkloadIndex& index, const LiveProcess& process) {
    const auto ancestors = index.ancestors(process);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if ((*it)->appPath() == process.appPath() && (*it)->uid() == process.uid()) return *it;
    return &process;
}

} // namespace

std::vector<LoadContributor> LoadContributors::group(std::vector<LiveProcess> processes) {
    return group(std::make_shared<const std::vector<LiveProcess>>(std::move(processes)));
}

std::vector<LoadContributor> LoadContributors::group(std::shared_ptr<const std::vector<LiveProcess>> processes) {
    if (!processes || processes->empty()) return {};
    const auto index = std::make_shared<const WorkloadIndex>(std::move(processes));
    const std::vector<LiveProcess>& list = index->processes();
    const auto agentOwners = index->agentOwners();

    // Keyed by the owner's identity, not its place in the list; an application the desktop runs by its
    // user and entry, so each of its process trees (a second launch, a helper that left its parent) joins
    // the workload its first process opened.
    std::unordered_map<ProcessIdentity, std::size_t> entryOfOwner;
    entryOfOwner.reserve(list.size());
    std::unordered_map<std::string, std::size_t> entryOfApp;
    // A list may hold one process twice (two readings of one instance): it is counted once.
    std::unordered_set<ProcessIdentity> counted;
    counted.reserve(list.size());
    std::vector<Entry> entries;
    entries.reserve(list.size() / 2);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const LiveProcess& process = list[i];
        if (!counted.insert(process.id()).second) continue;
        Kind kind = Kind::process;
        const LiveProcess* owner = &process;
        std::optional<std::string> appKey;
        if (agentOwners[i] != nullptr) {
            kind = Kind::agent;
            owner = agentOwners[i];
        } else if (process.appPath()) {
            kind = Kind::app;
            owner = applicationOwner(*index, process);
            if (process.inDesktopApp()) appKey = std::to_string(process.uid()) + ":" + *process.appPath();
        }
        const auto ownerPosition = static_cast<std::size_t>(owner - list.data());
        std::size_t slot = entries.size();
        bool added = false;
        if (appKey) {
            const auto [it, fresh] = entryOfApp.try_emplace(std::move(*appKey), slot);
            slot = it->second;
            added = fresh;
        } else {
            const auto [it, fresh] = entryOfOwner.try_emplace(owner->id(), slot);
            slot = it->second;
            added = fresh;
        }
        if (added) entries.push_back(Entry{kind, ownerPosition, 0, 0, {}});
        Entry& entry = entries[slot];
        entry.cpuCores += cores(process.cpu());
        entry.memoryBytes += process.memory(); // wraps rather than fails, like the other counters
        entry.members.push_back(process.id());
    }

    std::vector<LoadContributor> out;
    out.reserve(entries.size());
    for (Entry& entry : entries) {
        const LiveProcess& owner = list[entry.owner];
        std::string name;
        std::string key;
        switch (entry.kind) {
        case Kind::app: {
            const std::string& path = owner.appPath() ? *owner.appPath() : owner.executable();
            name = owner.appPath() ? owner.appDisplayName()
                                   : text::shownText(ProcessUnderstanding::appDisplayName(path));
            key = "app:" + path;
            break;
        }
        case Kind::agent: {
            const std::string& label = owner.agent() ? *owner.agent() : owner.name();
            name = label + " session";
            key = "agent:" + label;
            break;
        }
        case Kind::process:
            name = owner.name();
            key = "process:" + (owner.executable().empty() ? owner.name() : owner.executable());
            break;
        }
        auto& members = entry.members;
        if (members.size() > 1) {
            std::sort(members.begin(), members.end(), [](const ProcessIdentity& a, const ProcessIdentity& b) {
                return a.pid != b.pid ? a.pid < b.pid : a.started < b.started;
            });
            members.erase(std::unique(members.begin(), members.end()), members.end());
        }
        out.push_back(LoadContributor(entry.kind, std::move(name), std::move(key), index, &owner,
                                      entry.cpuCores, entry.memoryBytes, std::move(members)));
    }
    return out;
}

std::vector<const LiveProcess*> LoadContributors::applicationProcesses(const WorkloadIndex& pass,
                                                                       const LiveProcess& owner, bool otherUsers) {
    std::vector<const LiveProcess*> out;
    if (!owner.inDesktopApp()) return out;
    const auto sameApp = [&](const LiveProcess& p) { return p.appPath() == owner.appPath(); };
    const auto ofApp = [&](const LiveProcess& p) { return sameApp(p) && p.uid() == owner.uid(); };
    std::unordered_set<ProcessIdentity> taken;
    const auto addTree = [&](const LiveProcess& root) {
        for (const LiveProcess* p : pass.descendants(root))
            if (ofApp(*p) && taken.insert(p->id()).second) out.push_back(p);
    };
    addTree(owner);
    for (const LiveProcess& p : pass.processes())
        if (ofApp(p) && !taken.contains(p.id())) addTree(*applicationOwner(pass, p));
    if (!otherUsers) return out;
    // A process started in the application's unit keeps it when it takes another user's id, and runs below
    // the user's processes (the application's, or the user manager that takes in its orphans); another user's
    // own launch of the same application runs below that user's session only.
    for (const LiveProcess& p : pass.processes()) {
        if (!sameApp(p) || p.uid() == owner.uid() || taken.contains(p.id())) continue;
        const auto ancestors = pass.ancestors(p);
        if (std::any_of(ancestors.begin(), ancestors.end(), [&](const LiveProcess* a) { return a->uid() == owner.uid(); }) &&
            taken.insert(p.id()).second)
            out.push_back(&p);
    }
    return out;
}

} // namespace pv
