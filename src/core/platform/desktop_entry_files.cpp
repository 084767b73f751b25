#include "platform/desktop_entry_files.hpp"

#include <algorithm>
#include <utility>

namespace pv {

DesktopEntryFiles::DesktopEntryFiles(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

std::shared_ptr<const DesktopEntryIndex::App> DesktopEntryFiles::byId(std::string_view id) {
    if (const auto found = known_.find(std::string(id)); found != known_.end()) return found->second;
    if (known_.size() >= maximumIds) return nullptr;
    std::shared_ptr<const DesktopEntryIndex::App> answer;
    for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
        const auto file = DesktopId::find(folders_[folder], id);
        if (!file) continue;
        const std::string relative = file->lexically_relative(folders_[folder]).string();
        const auto depth = static_cast<int>(std::count(relative.begin(), relative.end(), '/'));
        // An entry that cannot be read is passed over, as the index never holds it.
        auto app = DesktopEntryIndex::readEntry(file->string(), std::string(id), folder, depth);
        if (!app) continue;
        if (!app->hidden && !app->name.empty()) answer = std::move(app);
        break;
    }
    known_.emplace(std::string(id), answer);
    return answer;
}

} // namespace pv
