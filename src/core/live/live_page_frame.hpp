#pragma once

// The layout and state rules of a live page's frame that do not need a window: how wide the table pane
// must stay, which process the inspector shows, and the sort order a page starts with after a page change.

#include "live/live_page.hpp"
#include "live/process_sort.hpp"
#include "process/live_process.hpp"

#include <unordered_set>
#include <vector>

namespace pv {

class LiveSnapshot;

struct LivePageFrame {
    // The inspector pane's width range, and the width it takes when the split leaves it the choice.
    static constexpr int inspectorMinimumWidth = 260;
    static constexpr int inspectorIdealWidth = 320;
    static constexpr int inspectorMaximumWidth = 390;

    // The table pane keeps room for its columns beside an ideal-width inspector, between 300 and 440.
    static int tableMinimumWidth(int pageWidth);

    // The process the inspector shows: the first selected row in the table's order; else the first
    // selected process of the snapshot, so a selected process the search hides stays inspected; else none.
    // `Rows` is any range of processes: a page's ProcessRows, or a plain list.
    template <class Rows = std::vector<LiveProcess>>
    static const LiveProcess* inspectedProcess(const Rows& rows, const std::unordered_set<ProcessIdentity>& selection,
                                               const LiveSnapshot* snapshot) {
        if (selection.empty()) return nullptr;
        for (const LiveProcess& row : rows)
            if (selection.contains(row.id())) return &row;
        return firstSelected(snapshot, selection);
    }

    // The order a page sorts by right after the user turns to it: lowest port first on Ports, largest
    // resident memory on Memory, busiest processor use on the others.
    static ProcessSortOrder pageSortOrder(LivePage page);

    LivePageFrame() = delete;

private:
    static const LiveProcess* firstSelected(const LiveSnapshot* snapshot,
                                            const std::unordered_set<ProcessIdentity>& selection);
};

} // namespace pv
