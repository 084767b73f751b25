#pragma once

#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pv {

// A process tree over one flat process list that is safe against process-id reuse: a child is linked to the
// process under its parent id only when that process started no later than the child and is not the child
// itself. Every walk follows the same rule and stops at a cycle.
//
// Queries take a process (or its identity) and answer nothing when the index holds no process with that id
// and start time. Returned pointers point into the indexed list and live as long as the index.
//
// The links are resolved once, into flat arrays, so a query walks positions instead of looking ids up; an
// index over thousands of processes is built on every sampling pass.
class WorkloadIndex {
public:
    static constexpr std::size_t maxAncestors = 256;

    WorkloadIndex() : WorkloadIndex(std::vector<LiveProcess>{}) {}
    explicit WorkloadIndex(std::vector<LiveProcess> processes);
    // Shares a list that never changes (a snapshot's) instead of copying it.
    explicit WorkloadIndex(std::shared_ptr<const std::vector<LiveProcess>> processes);

    // The list it was built from, unchanged and in its order.
    const std::vector<LiveProcess>& processes() const { return *list_; }

    // The first process of the list with this id, or null.
    const LiveProcess* byPID(int32_t pid) const;

    // The processes linked as children of this process id, in list order.
    std::vector<const LiveProcess*> children(int32_t pid) const;

    // The parent chain, nearest parent first, at most 256 entries.
    std::vector<const LiveProcess*> ancestors(const ProcessIdentity& of) const;
    std::vector<const LiveProcess*> ancestors(const LiveProcess& of) const { return ancestors(of.id()); }

    // The nearest ancestor for which `match` holds, or null: the walk up the parent chain that ancestors()
    // lists, without listing it. It stops at a process without a known parent or back at the start, and after
    // 256 steps; once a walk closes a cycle elsewhere it only meets processes it has already tried.
    template <class Match>
    const LiveProcess* nearestAncestor(const ProcessIdentity& of, Match match) const {
        const uint32_t start = member(of);
        if (start == none) return nullptr;
        uint32_t current = start;
        for (std::size_t step = 0; step < maxAncestors; ++step) {
            current = parent_[current];
            if (current == none || current == start) return nullptr;
            if (match(at(current))) return &at(current);
        }
        return nullptr;
    }

    // The process itself, then all its descendants breadth first.
    std::vector<const LiveProcess*> descendants(const ProcessIdentity& of) const;
    std::vector<const LiveProcess*> descendants(const LiveProcess& of) const { return descendants(of.id()); }

    // The process itself or its nearest ancestor with a coding-agent label, or null.
    const LiveProcess* agentOwner(const ProcessIdentity& of) const;
    const LiveProcess* agentOwner(const LiveProcess& of) const { return agentOwner(of.id()); }

    // agentOwner of every process, aligned with processes(): one walk per chain instead of one per process,
    // for callers that ask about the whole list on every pass.
    std::vector<const LiveProcess*> agentOwners() const;

    // The outermost process of each coding-agent session, in list order.
    std::vector<const LiveProcess*> agentRoots() const;

private:
    static constexpr uint32_t none = UINT32_MAX;

    // Position of the first process with this id, or none.
    uint32_t positionOf(int32_t pid) const;
    // Position of the indexed process with this identity, or none.
    uint32_t member(const ProcessIdentity& id) const;
    const LiveProcess& at(uint32_t position) const { return (*list_)[position]; }

    std::shared_ptr<const std::vector<LiveProcess>> list_;
    // Open-addressed table of (pid, position), the first process of a repeated id only.
    std::vector<std::pair<int32_t, uint32_t>> slots_;
    // Per position: the linked parent's position, or none.
    std::vector<uint32_t> parent_;
    // Children of the process with each id, in list order: childList_[childStart_[p] .. childStart_[p + 1])
    // for the position p that holds the id.
    std::vector<uint32_t> childStart_;
    std::vector<uint32_t> childList_;
};

// One-off questions for callers that hold only a list: each builds a fresh index over it.
struct WorkloadGrouping {
    static std::optional<LiveProcess> agentOwner(const LiveProcess& of, std::vector<LiveProcess> in);
    static std::vector<LiveProcess> descendants(const LiveProcess& of, std::vector<LiveProcess> in);
};

} // namespace pv
