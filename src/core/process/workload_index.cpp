#include "process/workload_index.hpp"

#include <algorithm>
#include <unordered_set>

namespace pv {
namespace {

// The link rule: the parent started no later than the child and is not the child itself.
bool trustedLink(const LiveProcess& child, const LiveProcess& parent) {
    return child.id().started >= parent.id().started && !(parent.id() == child.id());
}

// Fibonacci hashing of a process id into a table whose size is a power of two.
std::size_t hashSlot(int32_t pid, std::size_t capacity) {
    return static_cast<std::size_t>((static_cast<uint64_t>(static_cast<uint32_t>(pid)) * 0x9e3779b97f4a7c15ULL) >>
                                    32) &
           (capacity - 1);
}

} // namespace

WorkloadIndex::WorkloadIndex(std::vector<LiveProcess> processes)
    : WorkloadIndex(std::make_shared<const std::vector<LiveProcess>>(std::move(processes))) {}

WorkloadIndex::WorkloadIndex(std::shared_ptr<const std::vector<LiveProcess>> processes)
    : list_(processes ? std::move(processes) : std::make_shared<const std::vector<LiveProcess>>()) {
    const std::vector<LiveProcess>& list = *list_;
    const auto count = static_cast<uint32_t>(list.size());

    std::size_t capacity = 8;
    while (capacity < list.size() * 2)
        capacity *= 2;
    slots_.assign(capacity, {0, none});
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t pid = list[i].id().pid;
        for (std::size_t slot = hashSlot(pid, capacity);; slot = (slot + 1) & (capacity - 1)) {
            if (slots_[slot].second == none) {
                slots_[slot] = {pid, i};
                break;
            }
            if (slots_[slot].first == pid) break; // keeps the first of a repeated id
        }
    }

    parent_.assign(count, none);
    childStart_.assign(count + 1, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t parent = positionOf(list[i].parent());
        if (parent != none && trustedLink(list[i], list[parent])) {
            parent_[i] = parent;
            ++childStart_[parent + 1];
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        childStart_[i + 1] += childStart_[i];
    childList_.resize(childStart_[count]);
    std::vector<uint32_t> filled(childStart_.begin(), childStart_.end() - 1);
    for (uint32_t i = 0; i < count; ++i)
        if (parent_[i] != none) childList_[filled[parent_[i]]++] = i;
}

uint32_t WorkloadIndex::positionOf(int32_t pid) const {
    const std::size_t capacity = slots_.size();
    for (std::size_t slot = hashSlot(pid, capacity);; slot = (slot + 1) & (capacity - 1)) {
        if (slots_[slot].second == none) return none;
        if (slots_[slot].first == pid) return slots_[slot].second;
    }
}

const LiveProcess* WorkloadIndex::byPID(int32_t pid) const {
    const uint32_t position = positionOf(pid);
    return position == none ? nullptr : &at(position);
}

std::vector<const LiveProcess*> WorkloadIndex::children(int32_t pid) const {
    std::vector<const LiveProcess*> out;
    if (const uint32_t position = positionOf(pid); position != none) {
        out.reserve(childStart_[position + 1] - childStart_[position]);
        for (uint32_t c = childStart_[position]; c < childStart_[position + 1]; ++c)
            out.push_back(&at(childList_[c]));
    }
    return out;
}

uint32_t WorkloadIndex::member(const ProcessIdentity& id) const {
    const uint32_t position = positionOf(id.pid);
    return position != none && at(position).id() == id ? position : none;
}

std::vector<const LiveProcess*> WorkloadIndex::ancestors(const ProcessIdentity& of) const {
    std::vector<const LiveProcess*> out;
    nearestAncestor(of, [&out](const LiveProcess& ancestor) {
        // A cycle that does not pass the start comes back to an ancestor already listed.
        if (std::find(out.begin(), out.end(), &ancestor) != out.end()) return true;
        out.push_back(&ancestor);
        return false;
    });
    return out;
}

std::vector<const LiveProcess*> WorkloadIndex::descendants(const ProcessIdentity& of) const {
    std::vector<const LiveProcess*> out;
    const uint32_t self = member(of);
    if (self == none) return out;
    out.push_back(&at(self));
    std::unordered_set<ProcessIdentity> visited{at(self).id()};
    for (std::size_t walked = 0; walked < out.size(); ++walked) {
        // A repeated id's later record has no children of its own: the id's children are its first record's.
        const uint32_t position = positionOf(out[walked]->id().pid);
        for (uint32_t c = childStart_[position]; c < childStart_[position + 1]; ++c)
            if (visited.insert(at(childList_[c]).id()).second) out.push_back(&at(childList_[c]));
    }
    return out;
}

const LiveProcess* WorkloadIndex::agentOwner(const ProcessIdentity& of) const {
    // A walk longer than the list has gone round a cycle without meeting a label.
    uint32_t current = member(of);
    for (std::size_t steps = 0; current != none && steps <= list_->size(); ++steps) {
        if (at(current).agent()) return &at(current);
        current = parent_[current];
    }
    return nullptr;
}

std::vector<const LiveProcess*> WorkloadIndex::agentOwners() const {
    // Each walk stops at a labelled process, the end of its chain, a cycle or a process already answered;
    // every process it passed shares that answer, because its own walk is the rest of the same chain.
    constexpr uint32_t unknown = none - 1;
    const auto count = static_cast<uint32_t>(list_->size());
    std::vector<uint32_t> owner(count, unknown);
    std::vector<uint32_t> onWalk(count, none); // which walk last passed each process
    std::vector<uint32_t> walk;
    std::vector<uint32_t> repeated; // later records of an id, answered once every first record is
    for (uint32_t start = 0; start < count; ++start) {
        if (owner[start] != unknown) continue;
        if (positionOf(at(start).id().pid) != start) {
            repeated.push_back(start);
            continue;
        }
        walk.clear();
        uint32_t answer = none;
        for (uint32_t current = start; current != none; current = parent_[current]) {
            if (owner[current] != unknown) {
                answer = owner[current];
                break;
            }
            if (onWalk[current] == start) break; // a cycle without a label
            onWalk[current] = start;
            walk.push_back(current);
            if (at(current).agent()) {
                answer = current;
                break;
            }
        }
        for (const uint32_t i : walk)
            owner[i] = answer;
    }
    // A second reading of an indexed instance is that instance and shares its answer; a record of another
    // instance under a repeated id is not an indexed process.
    for (const uint32_t i : repeated) {
        const uint32_t first = positionOf(at(i).id().pid);
        owner[i] = at(first).id() == at(i).id() ? owner[first] : none;
    }
    std::vector<const LiveProcess*> out(count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        if (owner[i] != none) out[i] = &at(owner[i]);
    return out;
}

std::vector<const LiveProcess*> WorkloadIndex::agentRoots() const {
    std::vector<const LiveProcess*> roots;
    for (uint32_t position = 0; position < list_->size(); ++position) {
        const LiveProcess& p = at(position);
        if (!p.agent()) continue;
        uint32_t current = parent_[position];
        if (current == none) {
            roots.push_back(&p);
            continue;
        }
        // Walk up through unlabelled processes; a same-labelled agent in the same terminal state above P
        // makes P nested. A different label or terminal state ends the session's reach.
        std::vector<int32_t> chain{p.id().pid};
        std::unordered_set<ProcessIdentity> visited{p.id()};
        bool cycle = false;
        while (current != none) {
            const LiveProcess& above = at(current);
            if (visited.contains(above.id())) {
                cycle = true;
                break;
            }
            visited.insert(above.id());
            if (above.agent()) {
                if (*above.agent() != *p.agent() || above.hasControllingTerminal() != p.hasControllingTerminal())
                    break;
                chain.push_back(above.id().pid);
            }
            current = parent_[current];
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
