/*
 * Splits the rows of a live table into titled sections. Each row gets its title from the first
 * rule that fits it. Grouping by kind files the rows into the fixed slots of kindOrder, while
 * application and category groups appear in the order in which their titles first turn up. The
 * groups hold pointers to the incoming rows and are built on the same list.
 */
#include "live/process_grouping.hpp"

#include "live/page_rows.hpp"
#include "process/process_understanding.hpp"
#include "pv_proc_reader.hpp"

#include <algorithm>
#include <unordered_map>

namespace pv {
namespace {

// The order of the tests decides: an agent that also has an application path is still titled as an
// agent. The result must be one of the titles in kindOrder, because group() turns it into an array
// index.
std::string_view kindTitle(const LiveProcess& p, const WorkloadIndex& index) {
    if (p.agent()) return ProcessGroups::kindAgents;
    if (p.appPath() || PageRows::ancestorApp(p, index)) return ProcessGroups::kindApps;
    if (!p.catalog() && p.isUserProcess())
        // The same system folders that no stop may reach.
        return native::isProtectedExecutable(p.executable()) ? ProcessGroups::kindSystem : ProcessGroups::kindOther;
    return ProcessGroups::kindSystem; // catalogued, or another user's (root's daemons)
}

} // namespace

std::string ProcessGroups::title(const LiveProcess& p, ProcessGrouping grouping, const WorkloadIndex& index) {
    switch (grouping) {
    case ProcessGrouping::none:
        return {};
    case ProcessGrouping::kind:
        return std::string(kindTitle(p, index));
    case ProcessGrouping::app:
        if (p.appPath()) return p.appDisplayName();
        if (const LiveProcess* app = PageRows::ancestorApp(p, index))
            return app->appDisplayName();
        return std::string(noAppContext);
    // The catalogue is asked first here but after agents and applications in kindTitle, so a
    // catalogued agent has its catalogue category here and still counts as an agent by kind.
    case ProcessGrouping::category:
        if (p.catalog()) return std::string(p.catalog()->category);
        if (p.agent()) return std::string(categoryAgentTools);
        if (p.appPath() || PageRows::ancestorApp(p, index)) return std::string(categoryApplications);
        return std::string(categoryOther);
    }
    return {};
}

std::vector<ProcessGroup> ProcessGroups::group(const ProcessRows& rows, ProcessGrouping grouping,
                                               const WorkloadIndex& index) {
    // Without grouping there is one untitled group even for no rows; the other groupings return no
    // group then.
    if (grouping == ProcessGrouping::none) return {ProcessGroup{"", rows}};
    if (grouping == ProcessGrouping::kind) {
        // Four fixed titles in their fixed order: each row goes to its kind's place without a title of its own.
        std::array<std::vector<const LiveProcess*>, kindOrder.size()> members;
        for (const LiveProcess* row : rows.pointers()) {
            const std::string_view kind = kindTitle(*row, index);
            // The position in kindOrder is the slot, so "System services" gives 2. A title missing
            // from kindOrder would give 4, one past the last slot.
            const auto rank = static_cast<std::size_t>(std::find(kindOrder.begin(), kindOrder.end(), kind) - kindOrder.begin());
            members[rank].push_back(row);
        }
        std::vector<ProcessGroup> groups;
        for (std::size_t k = 0; k < kindOrder.size(); ++k)
            if (!members[k].empty())
                groups.push_back(ProcessGroup{std::string(kindOrder[k]), ProcessRows(rows.list(), std::move(members[k]))});
        return groups;
    }

    std::vector<std::string> titles;
    std::vector<std::vector<const LiveProcess*>> members;
    std::unordered_map<std::string, std::size_t> position;
    for (const LiveProcess* row : rows.pointers()) {
        std::string t = title(*row, grouping, index);
        // titles.size() is the index a new title is about to take, so rows titled A, B, A get
        // positions 0, 1, 0. The map copies the key, which leaves t free to be moved into titles
        // afterwards.
        auto [it, inserted] = position.try_emplace(t, titles.size());
        if (inserted) {
            titles.push_back(std::move(t));
            members.emplace_back();
        }
        members[it->second].push_back(row);
    }
    std::vector<ProcessGroup> groups;
    groups.reserve(titles.size());
    for (std::size_t g = 0; g < titles.size(); ++g)
        groups.push_back(ProcessGroup{std::move(titles[g]), ProcessRows(rows.list(), std::move(members[g]))});
    return groups;
}

} // namespace pv
