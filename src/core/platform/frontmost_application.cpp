/*
 * Answers one-off lookups by building a fresh DesktopEntryIndex and refreshing it on the calling
 * thread before it is queried.
 */
#include "platform/frontmost_application.hpp"

#include "platform/desktop_entry_index.hpp"
#include "platform/x11_desktop.hpp"

namespace pv {

std::optional<FrontmostApplication::DesktopEntry>
FrontmostApplication::desktopEntry(const std::string& windowClass,
                                   const std::vector<std::filesystem::path>& applicationFolders) {
    DesktopEntryIndex index(applicationFolders);
    index.refresh();
    const auto app = index.byWindowClass(windowClass);
    if (!app) return std::nullopt;
    return DesktopEntry{app->id, app->name};
}

std::optional<FrontmostApplication> FrontmostApplication::current() {
    // One lookup: the applications folders are read now, on the caller's thread.
    if (X11Connection::displayFromEnvironment().empty()) return std::nullopt;
    auto applications = std::make_shared<DesktopEntryIndex>();
    applications->refresh();
    // The index must be filled beforehand, because the refresher that X11Desktop starts works on
    // another thread and may not have finished when this lookup runs.
    return X11Desktop(X11Connection::displayFromEnvironment(), std::move(applications)).frontmostApplication();
}

} // namespace pv
