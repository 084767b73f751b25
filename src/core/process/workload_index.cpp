#include "process/workload_index.hpp"

#include <unordered_set>

namespace pv {
namespace {

// The link rule: the parent started no later than the child and is not the child itself.
bool trustedLink(const LiveProcess& child, const LiveProcess& parent) {
    return child.id().started >= parent.id().started && !(parent.id() == child.id());
}

} // namespace

WorkloadIndex::WorkloadIndex(std::vector<LiveProcess> processes) : processes_(std::move(processes)) {
    byPid_.reserve(processes_.size());
    for (std::size_t i = 0; i < processes_.size(); ++i)
        byPid_.emplace(processes_[i].id().pid, i); // keeps the first of a repeated id
    for (std::size_t i = 0; i < processes_.size(); ++i) {
        const LiveProcess& child = processes_[i];
        if (const LiveProcess* parent = byPID(child.parent());
            parent != nullptr && trustedLink(child, *parent))
            children_[child.parent()].push_back(i);
    }
}

const LiveProcess* WorkloadIndex::byPID(int32_t pid) const {
    const auto it = byPid_.find(pid);
    return it == byPid_.end() ? nullptr : &processes_[it->second];
}

std::vector<const LiveProcess*> WorkloadIndex::children(int32_t pid) const {
    std::vector<const LiveProcess*> out;
    if (const auto it = children_.find(pid); it != children_.end()) {
        out.reserve(it->second.size());
        for (const std::size_t i : it->second)
            out.push_back(&processes_[i]);
    }
    return out;
}

const LiveProcess* WorkloadIndex::member(const ProcessIdentity& id) const {
    const LiveProcess* found = byPID(id.pid);
    return found != nullptr && found->id() == id ? found : nullptr;
}

const LiveProcess* WorkloadIndex::linkedParent(const LiveProcess& child) const {
    const LiveProcess* parent = byPID(child.parent());
    return parent != nullptr && trustedLink(child, *parent) ? parent : nullptr;
}

std::vector<const LiveProcess*> WorkloadIndex::ancestors(const ProcessIdentity& of) const {
    std::vector<const LiveProcess*> out;
    const LiveProcess* current = member(of);
    if (current == nullptr) return out;
    std::unordered_set<ProcessIdentity> visited{current->id()};
    while (out.size() < maxAncestors) {
        const LiveProcess* parent = linkedParent(*current);
        if (parent == nullptr || !visited.insert(parent->id()).second) break;
        out.push_back(parent);
        current = parent;
    }
    return out;
}

std::vector<const LiveProcess*> WorkloadIndex::descendants(const ProcessIdentity& of) const {
    std::vector<const LiveProcess*> out;
    const LiveProcess* self = member(of);
    if (self == nullptr) return out;
    out.push_back(self);
    std::unordered_set<ProcessIdentity> visited{self->id()};
    for (std::size_t walked = 0; walked < out.size(); ++walked) {
        const auto it = children_.find(out[walked]->id().pid);
        if (it == children_.end()) continue;
        for (const std::size_t i : it->second)
            if (visited.insert(processes_[i].id()).second) out.push_back(&processes_[i]);
    }
    return out;
}

const LiveProcess* WorkloadIndex::agentOwner(const ProcessIdentity& of) const {
    const LiveProcess* current = member(of);
    std::unordered_set<ProcessIdentity> visited;
    while (current != nullptr) {
        if (!visited.insert(current->id()).second) return nullptr; // a cycle
        if (current->agent()) return current;
        current = linkedParent(*current);
    }
    return nullptr;
}

std::vector<const LiveProcess*> WorkloadIndex::agentOwners() const {
    // Each walk stops at a labelled process, the end of its chain, a cycle or a process already answered;
    // every process it passed shares that answer, because its own walk is the rest of the same chain.
    constexpr std::size_t unknown = static_cast<std::size_t>(-1);
    constexpr std::size_t none = unknown - 1;
    std::vector<std::size_t> owner(processes_.size(), unknown);
    std::vector<std::size_t> onWalk(processes_.size(), unknown); // which walk last passed each process
    std::vector<std::size_t> walk;
    for (std::size_t start = 0; start < processes_.size(); ++start) {
        if (owner[start] != unknown) continue;
        if (byPid_.at(processes_[start].id().pid) != start) {
            owner[start] = none; // another instance holds this id: not an indexed process
            continue;
        }
        walk.clear();
        std::size_t current = start;
        std::size_t answer = none;
        for (;;) {
            if (owner[current] != unknown) {
                answer = owner[current];
                break;
            }
            if (onWalk[current] == start) break; // a cycle without a label
            onWalk[current] = start;
            walk.push_back(current);
            if (processes_[current].agent()) {
                answer = current;
                break;
            }
            const LiveProcess* parent = linkedParent(processes_[current]);
            if (parent == nullptr) break;
            current = static_cast<std::size_t>(parent - processes_.data());
        }
        for (const std::size_t i : walk)
            owner[i] = answer;
    }
    std::vector<const LiveProcess*> out(processes_.size(), nullptr);
    for (std::size_t i = 0; i < processes_.size(); ++i)
        if (owner[i] != none) out[i] = &processes_[owner[i]];
    return out;
}

std::vector<const LiveProcess*> WorkloadIndex::agentRoots() const {
    std::vector<const LiveProcess*> roots;
    for (const LiveProcess& p : processes_) {
        if (!p.agent()) continue;
        const LiveProcess* current = linkedParent(p);
        if (current == nullptr) {
            roots.push_back(&p);
            continue;
        }
        // Walk up through unlabelled processes; a same-labelled agent in the same terminal state above P
        // makes P nested. A different label or terminal state ends the session's reach.
        std::vector<int32_t> chain{p.id().pid};
        std::unordered_set<ProcessIdentity> visited{p.id()};
        bool cycle = false;
        while (current != nullptr) {
            if (visited.contains(current->id())) {
                cycle = true;
                break;
            }
            visited.insert(current->id());
            if (current->agent()) {
                if (*current->agent() != *p.agent() ||
                    current->hasControllingTerminal() != p.hasControllingTerminal())
                    break;
                chain.push_back(current->id().pid);
            }
            current = linkedParent(*current);
        }
        bool isRoot;
        if (cycle) {
            int32_t smallest = chain.front();
            for (const int32_t pid : chain)
                smallest = std::min(smallest, pid);
            isRoot = p.id().pid == smallest;
        } else {
            isRoot = chain.size() == 1;
        }
        if (isRoot) roots.push_back(&p);
    }
    return roots;
}

std::optional<LiveProcess> WorkloadGrouping::agentOwner(const LiveProcess& of, std::vector<LiveProcess> in) {
    const WorkloadIndex index(std::move(in));
    const LiveProcess* owner = index.agentOwner(of);
    if (owner == nullptr) return std::nullopt;
    return *owner;
}

std::vector<LiveProcess> WorkloadGrouping::descendants(const LiveProcess& of, std::vector<LiveProcess> in) {
    const WorkloadIndex index(std::move(in));
    std::vector<LiveProcess> out;
    for (const LiveProcess* p : index.descendants(of))
        out.push_back(*p);
    return out;
}

} // namespace pv
