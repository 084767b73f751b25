#include "platform/desktop_entry_files.hpp"

#include <algorithm>
#include <utility>

namespace pv {

DesktopEntryFiles::DesktopEntryFiles(std::vector<std::filesystem::path> folders, std::size_t calls)
    : folders_(std::move(folders)), calls_(calls) {}

std::shared_ptr<const DesktopEntryIndex::App> DesktopEntryFiles::byId(std::string_view id) {
    if (const auto found = known_.find(std::string(id)); found != known_.end()) return found->second;
    if (known_.size() >= maximumIds) return nullptr;
    std::shared_ptr<const DesktopEntryIndex::App> answer;
    const std::size_t granted = std::min(DesktopId::maximumCallsPerId, calls_);
    DesktopId::Budget budget{.calls = granted};
    for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
        const auto file = DesktopId::find(folders_[folder], id, budget);
        // Not known within the budget: a later folder's entry of the id may not be the one that wins.
        if (budget.exhausted) break;
        if (!file) continue;
        const std::string relative = file->lexically_relative(folders_[folder]).string();
        const auto depth = static_cast<int>(std::count(relative.begin(), relative.end(), '/'));
        // An entry that cannot be read is passed over, as the index never holds it.
        auto app = DesktopEntryIndex::readEntry(file->string(), std::string(id), folder, depth);
        if (!app) continue;
        if (!app->hidden && !app->name.empty()) answer = std::move(app);
        break;
    }
    calls_ -= granted - budget.calls;
    known_.emplace(std::string(id), answer);
    return answer;
}

} // namespace pv
