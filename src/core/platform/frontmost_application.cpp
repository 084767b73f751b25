#include "platform/frontmost_application.hpp"

#include "common/text.hpp"
#include "platform/desktop_entry.hpp"
#include "platform/x11_desktop.hpp"

namespace pv {

std::optional<FrontmostApplication::DesktopEntry>
FrontmostApplication::desktopEntry(const std::string& windowClass,
                                   const std::vector<std::filesystem::path>& applicationFolders) {
    if (windowClass.empty() || windowClass.find('/') != std::string::npos) return std::nullopt;
    const std::string folded = text::foldCase(windowClass);
    for (const auto& folder : applicationFolders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop") continue;
            const std::string id = path.stem().string();
            // Links are followed: Flatpak exports its apps' entries as links.
            const auto entry = pv::DesktopEntry::read(path, RegularFile::Link::follow);
            if (!entry || entry->name.empty()) continue;
            if (text::foldCase(id) == folded || entry->startupWMClass == windowClass)
                return DesktopEntry{id, entry->name};
        }
    }
    return std::nullopt;
}

std::optional<FrontmostApplication> FrontmostApplication::current() {
    return X11Desktop().frontmostApplication();
}

} // namespace pv
