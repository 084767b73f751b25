/*
 * Turns a live snapshot into the short list of busiest workloads with their display texts. The
 * processes are grouped first, then filtered by load and owner, sorted and cut to the row limit,
 * and only the survivors are formatted. Filtering and sorting work on pointers into the grouped
 * list, and each finished row carries its own contributor.
 */
#include "investigations/fan_live_rows.hpp"

#include "alerts/load_alert_texts.hpp"
#include "alerts/load_contributors.hpp"
#include "common/display_format.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <string_view>

namespace pv {

namespace {

// The last component of a folder path ("demo" for "/home/me/demo/"); none for the root or an empty path.
std::string_view folderName(std::string_view path) {
    // Stops at one character, so "/" and "//" both end as "/" and are caught below as having no
    // folder name.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty() || path == "/") return {};
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

FanLiveRow row(const LoadContributor& contributor) {
    FanLiveRow out{contributor, contributor.name(), {}, display::fixed(contributor.cpuCores(), 1) + " cores"};
    if (contributor.hasHelpers()) out.name += " and helpers";
    const LiveProcess& owner = contributor.owner();
    out.detail = "PID " + std::to_string(owner.id().pid);
    // The folder is added for agents alone, and left out when folderName finds none, so no
    // separator is left dangling.
    if (contributor.kind() == LoadContributor::Kind::agent)
        if (const std::string_view folder = folderName(owner.directory()); !folder.empty())
            out.detail += " \u00b7 " + text::shownText(folder);
    return out;
}

} // namespace

std::vector<FanLiveRow> FanLiveRows::rows(const LiveSnapshot& snapshot) {
    const std::vector<LoadContributor> grouped = LoadContributors::group(snapshot.sharedProcesses());
    // These pointers refer to elements of grouped, which must not be changed or resized until the
    // rows are built.
    std::vector<const LoadContributor*> kept;
    for (const LoadContributor& contributor : grouped)
        if (contributor.cpuCores() >= minimumCores && contributor.owner().name() != alert_texts::kernelTaskName)
            kept.push_back(&contributor);
    // Only the first five in order are needed; a stable partial order keeps equals in grouping order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const LoadContributor* a, const LoadContributor* b) { return a->cpuCores() > b->cpuCores(); });
    if (kept.size() > maximumRows) kept.resize(maximumRows);
    std::vector<FanLiveRow> out;
    out.reserve(kept.size());
    for (const LoadContributor* contributor : kept)
        out.push_back(row(*contributor));
    return out;
}

} // namespace pv
