/*
 * Holds the frame's width arithmetic, its fallback to the snapshot for the inspected process, and
 * the starting sort order of each page.
 */
#include "live/live_page_frame.hpp"

#include "live/process_texts.hpp"

#include <algorithm>

namespace pv {

int LivePageFrame::tableMinimumWidth(int pageWidth) {
    // The cap is applied last: a 1000 wide page gives 680, cut to 440; 700 gives 380; 500 gives
    // 180, raised to 300.
    return std::min(std::max(pageWidth - inspectorIdealWidth, 300), 440);
}

const LiveProcess* LivePageFrame::firstSelected(const LiveSnapshot* snapshot,
                                                const std::unordered_set<ProcessIdentity>& selection) {
    return ProcessTexts::selected(snapshot, selection);
}

ProcessSortOrder LivePageFrame::pageSortOrder(LivePage page) {
    switch (page) {
    case LivePage::ports: return {{ProcessSortKey::port, true}};
    case LivePage::memory: return {{ProcessSortKey::memory, false}};
    case LivePage::workloads:
    case LivePage::agents: break;
    }
    return {{ProcessSortKey::cpu, false}};
}

} // namespace pv
