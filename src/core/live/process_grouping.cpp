#include "live/process_grouping.hpp"

#include "live/page_rows.hpp"
#include "process/process_understanding.hpp"
#include "pv_proc_reader.hpp"

#include <algorithm>
#include <unordered_map>

namespace pv {
namespace {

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
        if (p.appPath()) return ProcessUnderstanding::appDisplayName(*p.appPath());
        if (const LiveProcess* app = PageRows::ancestorApp(p, index))
            return ProcessUnderstanding::appDisplayName(*app->appPath());
        return std::string(noAppContext);
    case ProcessGrouping::category:
        if (p.catalog()) return std::string(p.catalog()->category);
        if (p.agent()) return std::string(categoryAgentTools);
        if (p.appPath() || PageRows::ancestorApp(p, index)) return std::string(categoryApplications);
        return std::string(categoryOther);
    }
    return {};
}

std::vector<ProcessGroup> ProcessGroups::group(const std::vector<LiveProcess>& rows, ProcessGrouping grouping,
                                               const WorkloadIndex& index) {
    if (grouping == ProcessGrouping::none) return {ProcessGroup{"", rows}};

    std::vector<ProcessGroup> groups;
    std::unordered_map<std::string, std::size_t> position;
    for (const LiveProcess& row : rows) {
        std::string t = title(row, grouping, index);
        auto [it, inserted] = position.emplace(t, groups.size());
        if (inserted) groups.push_back(ProcessGroup{std::move(t), {}});
        groups[it->second].rows.push_back(row);
    }
    if (grouping == ProcessGrouping::kind) {
        // Kinds come in their fixed order, whatever order the rows are in.
        auto rank = [](const ProcessGroup& g) {
            return std::find(kindOrder.begin(), kindOrder.end(), g.title) - kindOrder.begin();
        };
        std::stable_sort(groups.begin(), groups.end(),
                         [&](const ProcessGroup& a, const ProcessGroup& b) { return rank(a) < rank(b); });
    }
    return groups;
}

} // namespace pv
