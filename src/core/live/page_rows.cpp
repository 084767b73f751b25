/*
 * Selects, searches, sorts and groups the processes shown on each live page, and keeps the results
 * until they are dropped. rows() takes one of two routes: the agents page filters copies of folded
 * session rows, while the other pages collect pointers into the snapshot's process list. groups()
 * builds on rows(). The caches are keyed by page and do not check the context they were built
 * from, so the owner must call drop(), dropAll() or resetForSnapshot() when an input changes.
 */
#include "live/page_rows.hpp"

#include "agents/agent_sessions.hpp"
#include "common/saturating.hpp"
#include "live/process_search.hpp"

#include <optional>

namespace pv {

namespace {

// The workloads and memory pages list the same processes in the same order, so either one's rows and groups
// are a copy of the other's.
std::optional<LivePage> twinOf(LivePage page) {
    // This holds only while isListed() treats both pages alike; a condition added to one of them
    // must end the pairing.
    if (page == LivePage::workloads) return LivePage::memory;
    if (page == LivePage::memory) return LivePage::workloads;
    return std::nullopt;
}

} // namespace

const LiveProcess* PageRows::ancestorApp(const LiveProcess& process, const WorkloadIndex& index) {
    return index.nearestAncestor(process.id(), [](const LiveProcess& p) { return p.appPath().has_value(); });
}

LiveProcess PageRows::foldAgentSession(const LiveProcess& root, const std::vector<const LiveProcess*>& family) {
    // Stays absent until a member has a reading, so "unknown" is not shown as 0: absent, 2.5 and
    // absent give 2.5.
    std::optional<double> cpu;
    std::uint64_t memory = 0;
    std::vector<ListeningPort> ports;
    bool portsIncomplete = false;
    // The figures come from the family alone, so the root's own use counts only if the family
    // contains it.
    for (const LiveProcess* member : family) {
        if (member->cpu()) cpu = cpu.value_or(0) + *member->cpu();
        memory = saturatingAdd(memory, member->memory());
        ports.insert(ports.end(), member->ports().begin(), member->ports().end());
        // One member with an incomplete port list marks the whole row incomplete.
        portsIncomplete = portsIncomplete || member->portsIncomplete();
    }
    // The constructor de-duplicates the ports and orders them by id text. The root's labels are kept as the
    // sampler made them: an interpreter's agent label came from its argument list, which the row lacks.
    return LiveProcess(root.id(), root.parent(), root.uid(), root.name(), root.executable(), root.directory(),
                       cpu, memory, root.hasControllingTerminal(), root.isSuspended(), std::move(ports),
                       portsIncomplete, std::nullopt, std::nullopt, std::nullopt,
                       root.labels());
}

bool PageRows::isListed(const LiveProcess& process, LivePage page, bool includeSystem) {
    if (!includeSystem && !process.isUserProcess()) return false;
    switch (page) {
    case LivePage::agents:
        return process.agent().has_value();
    case LivePage::ports:
        return !process.ports().empty();
    case LivePage::workloads:
    case LivePage::memory:
        return true;
    }
    // Each enumerator returns above; this covers a value outside them.
    return true;
}

const std::vector<LiveProcess>& PageRowMemo::agentRoots(const WorkloadIndex& index) {
    // The optional separates "not built" from "built and empty", so an index without agent roots
    // is not walked again on each read.
    if (!cachedRoots_) {
        std::vector<LiveProcess> roots;
        for (const LiveProcess* root : index.agentRoots())
            roots.push_back(*root);
        cachedRoots_ = std::move(roots);
    }
    return *cachedRoots_;
}

const std::vector<LiveProcess>& PageRowMemo::agentRows(const PageRowContext& context) {
    if (!agentRows_) {
        std::vector<LiveProcess> rows;
        for (const LiveProcess& root : agentRoots(context.index))
            rows.push_back(PageRows::foldAgentSession(root, AgentSessions::sessionFamily(root, context.index)));
        agentRows_ = std::move(rows);
    }
    return *agentRows_;
}

const ProcessRows& PageRowMemo::rows(LivePage page, const PageRowContext& context) {
    if (const auto found = cache_.find(page); found != cache_.end()) return found->second;

    const ProcessSearch search(context.search);
    const auto listed = [&](const LiveProcess& p) {
        return PageRows::isListed(p, page, context.includeSystem) && search.matches(p, context.index);
    };
    if (page == LivePage::agents) {
        // A few sessions: the rows are copies of the folded ones, which go with the snapshot.
        std::vector<LiveProcess> rows;
        // The session test runs here and not in agentRows(), because agent state can change within
        // a snapshot: dropping the page's rows repeats the test without folding the families
        // again.
        for (const LiveProcess& row : agentRows(context))
            if (AgentSessions::isObservedAgentSession(row, context.agents, context.index) && listed(row))
                rows.push_back(row);
        ProcessSortKeys::sort(rows, context.sortOrder, context.now);
        // References to std::map elements survive later insertions, so the returned one stands
        // until this page is erased or the cache cleared.
        return cache_.emplace(page, ProcessRows(std::move(rows))).first->second;
    }
    // Placed after the agents branch, which reads the index and not the snapshot. The empty result
    // is cached too, so it must be dropped once a snapshot arrives.
    if (context.snapshot == nullptr) return cache_.emplace(page, ProcessRows()).first->second;
    // If memory is already built, workloads copies its rows and skips the filter, search and sort.
    if (const auto twinPage = twinOf(page)) {
        if (const auto twin = cache_.find(*twinPage); twin != cache_.end())
            return cache_.emplace(page, twin->second).first->second;
    }
    const std::vector<LiveProcess>& processes = context.snapshot->processes();
    std::vector<const LiveProcess*> rows;
    rows.reserve(processes.size());
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const LiveProcess& p = processes[i];
        // The cheap page test goes first, so texts are folded only for listed processes, and not
        // at all when the search is empty.
        if (PageRows::isListed(p, page, context.includeSystem) &&
            (search.isEmpty() || search.matchesFolded(foldedText(i, context))))
            rows.push_back(&p);
    }
    ProcessSortKeys::sort(rows, context.sortOrder, context.now);
    // Sharing ownership of the process list keeps the collected pointers valid after the snapshot
    // itself is gone.
    return cache_.emplace(page, ProcessRows(context.snapshot->sharedProcesses(), std::move(rows))).first->second;
}

const std::vector<ProcessGroup>& PageRowMemo::groups(LivePage page, ProcessGrouping grouping,
                                                     const PageRowContext& context) {
    // The map key is the page alone, so the stored grouping has to be compared as well.
    if (const auto found = groups_.find(page); found != groups_.end() && found->second.grouping == grouping)
        return found->second.groups;
    std::vector<ProcessGroup> made;
    const auto twinPage = twinOf(page);
    const auto twin = twinPage ? groups_.find(*twinPage) : groups_.end();
    // A twin grouped differently is of no use; the groups are then made from this page's rows,
    // which may themselves be copied from the twin.
    if (twin != groups_.end() && twin->second.grouping == grouping)
        made = twin->second.groups;
    else
        made = ProcessGroups::group(rows(page, context), grouping, context.index);
    // Replaces the entry for another grouping, which ends the life of references returned for it.
    return groups_.insert_or_assign(page, Groups{grouping, std::move(made)}).first->second.groups;
}

const std::string& PageRowMemo::foldedText(std::size_t position, const PageRowContext& context) {
    const std::vector<LiveProcess>& processes = context.snapshot->processes();
    // Sizes the table on first use. Two snapshots with equally many processes look the same here,
    // so resetForSnapshot() must run between them or old texts would be matched against new
    // processes.
    if (foldedTexts_.size() != processes.size()) foldedTexts_.assign(processes.size(), std::nullopt);
    std::optional<std::string>& text = foldedTexts_[position];
    if (!text) text = ProcessSearch::foldedText(processes[position], context.index);
    return *text;
}

// The folded rows, roots and texts go as well, which dropAll() leaves standing because search,
// filter and sort do not affect them.
void PageRowMemo::resetForSnapshot() {
    cache_.clear();
    groups_.clear();
    foldedTexts_.clear();
    agentRows_.reset();
    cachedRoots_.reset();
}

} // namespace pv
