#include "audits/process_metadata_reader.hpp"

#include "common/path_name.hpp"
#include "common/user_folders.hpp"

#include <chrono>
#include <unordered_set>

namespace pv {

ProcessMetadataReader::ProcessMetadataReader()
    : ProcessMetadataReader(AppAccessAuditReader::Locations::forCurrentUser(), UserFolders::home()) {}

ProcessMetadataReader::ProcessMetadataReader(AppAccessAuditReader::Locations locations, std::string home)
    : reader_(std::move(locations)), home_(std::move(home)) {}

ProcessMetadata ProcessMetadataReader::inspect(const LiveProcess& process, std::stop_token stop) {
    return inspect(process.executable(), std::move(stop));
}

ProcessMetadata ProcessMetadataReader::inspect(std::string_view executable, std::stop_token stop) {
    const std::lock_guard lock(mutex_);
    const auto start = std::chrono::steady_clock::now();
    ProcessMetadata result;
    // The items' running flag plays no part here: the panel states the process runs.
    const std::unordered_set<std::string> noLive;
    const std::string wanted(executable);
    int visited = 0;

    for (const auto& folder : reader_.launchFolders(home_)) {
        if (stop.stop_requested() || visited >= maxVisited) {
            result.limited = true;
            break;
        }
        result.folders.push_back(folder.path);
        bool over = false;
        const auto listed = AppAccessAuditReader::entries(folder.path, result.skipped, maxVisited - visited, &over);
        if (over) result.limited = true;
        for (const auto& path : listed) {
            ++visited;
            if (stop.stop_requested() || result.checked >= maxChecked) {
                result.limited = true;
                break;
            }
            if (!AppAccessAuditReader::isLaunchFile(folder, path)) continue;
            ++result.checked;
            const auto reading = reader_.readLaunchFile(folder, path, noLive);
            if (!reading) {
                ++result.skipped;
                continue;
            }
            const StartupAuditItem& item = reading->item;
            if (!wanted.empty() && item.executable &&
                (*item.executable == wanted || resolvedPath(*item.executable) == wanted))
                result.policies.push_back({item.source, item.context, item.launch, item.keepAlive});
        }
        if (result.limited) break;
    }

    result.date = Date::now();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

} // namespace pv
