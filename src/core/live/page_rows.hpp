#pragma once

// The rows of the live pages: which processes a page lists, the agent sessions page's one row per session,
// the owner filter, the search and the sort, memoised per page until an event that can change them.

#include "agents/agent_session_state.hpp"
#include "common/date.hpp"
#include "live/live_page.hpp"
#include "live/process_grouping.hpp"
#include "live/process_rows.hpp"
#include "live/process_sort.hpp"
#include "process/live_process.hpp"
#include "process/workload_index.hpp"
#include "sampling/live_snapshot.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pv {

// What the rows are computed from; all of it belongs to the caller and is only read.
struct PageRowContext {
    const LiveSnapshot* snapshot = nullptr; // null before the first pass
    const WorkloadIndex& index;             // over the snapshot's processes
    const std::string& search;
    const ProcessSortOrder& sortOrder;
    bool includeSystem = false;
    const AgentSessionState& agents;
    Date now; // for the running-time sort key
};

struct PageRows {
    // The nearest ancestor that belongs to an application, or null.
    static const LiveProcess* ancestorApp(const LiveProcess& process, const WorkloadIndex& index);

    // One row for a whole agent session: the root's identity and descriptive fields, processor use summed
    // (absent when no member has a reading), resident memory summed without overflowing, the members'
    // ports merged, and no footprint or disk readings, which do not add up meaningfully.
    static LiveProcess foldAgentSession(const LiveProcess& root, const std::vector<const LiveProcess*>& family);

    // The page's condition and the owner filter, without the search.
    static bool isListed(const LiveProcess& process, LivePage page, bool includeSystem);
};

// The memo of the live pages' rows. Each page's rows are computed on the first read after they were
// dropped; the agent sessions' folded rows and the index's agent roots once per snapshot.
class PageRowMemo {
public:
    // The page's rows: listed, searched and sorted; memoised also when empty. They point into the snapshot's
    // process list (the agent sessions page: into its own folded rows) and keep it alive.
    const ProcessRows& rows(LivePage page, const PageRowContext& context);

    // The page's rows split into groups under `grouping`; memoised with the rows, for one grouping at a time.
    const std::vector<ProcessGroup>& groups(LivePage page, ProcessGrouping grouping, const PageRowContext& context);

    // The folded agent rows of the current snapshot, before the session test; built when absent.
    const std::vector<LiveProcess>& agentRows(const PageRowContext& context);
    // The folded rows when already built.
    const std::optional<std::vector<LiveProcess>>& builtAgentRows() const { return agentRows_; }

    // The index's agent roots, computed once per snapshot.
    const std::vector<LiveProcess>& agentRoots(const WorkloadIndex& index);

    bool holds(LivePage page) const { return cache_.contains(page); }

    // A new snapshot: every memo goes.
    void resetForSnapshot();
    // Search, owner filter, sort order or the visible surfaces changed: every page is rebuilt.
    void dropAll() {
        cache_.clear();
        groups_.clear();
    }
    // An agent event: only the agent sessions page is rebuilt.
    void drop(LivePage page) {
        cache_.erase(page);
        groups_.erase(page);
    }

private:
    // The folded searched text of the snapshot's process at `position`, made on its first read: the texts
    // stand until the snapshot changes, so a keystroke only scans them.
    const std::string& foldedText(std::size_t position, const PageRowContext& context);

    struct Groups {
        ProcessGrouping grouping = ProcessGrouping::none;
        std::vector<ProcessGroup> groups;
    };

    std::map<LivePage, ProcessRows> cache_;
    std::map<LivePage, Groups> groups_;
    // By position in the snapshot's list; empty until a search reads it.
    std::vector<std::optional<std::string>> foldedTexts_;
    std::optional<std::vector<LiveProcess>> agentRows_;
    std::optional<std::vector<LiveProcess>> cachedRoots_;
};

} // namespace pv
