#include "platform/frontmost_application.hpp"

#include "common/regular_file.hpp"
#include "common/text.hpp"
#include "common/user_folders.hpp"
#include "platform/x11_desktop.hpp"

#include <sstream>
#include <string_view>

namespace pv {
namespace {

constexpr std::uintmax_t maximumDesktopEntryBytes = 64 * 1024;

// "Name=" of the [Desktop Entry] group (the untranslated one).
std::optional<std::string> desktopEntryName(const std::filesystem::path& file, std::string* wmClass) {
    // Read without blocking and only from a regular file: anyone's folder may be on the search path.
    const auto bytes = RegularFile::read(file, maximumDesktopEntryBytes);
    if (!bytes) return std::nullopt;
    std::istringstream in(*bytes);
    std::string line, name;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        if (line.starts_with("Name=")) name = line.substr(5);
        if (wmClass && line.starts_with("StartupWMClass=")) *wmClass = line.substr(15);
    }
    if (name.empty()) return std::nullopt;
    return text::validUtf8(name);
}

} // namespace

std::vector<std::filesystem::path> FrontmostApplication::applicationFolders() {
    std::vector<std::filesystem::path> folders{UserFolders::dataHome() / "applications"};
    for (const auto& dir : UserFolders::dataDirs())
        folders.push_back(dir / "applications");
    return folders;
}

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
            std::string startupClass;
            const auto name = desktopEntryName(path, &startupClass);
            if (!name) continue;
            if (text::foldCase(id) == folded || startupClass == windowClass) return DesktopEntry{id, *name};
        }
    }
    return std::nullopt;
}

std::optional<FrontmostApplication> FrontmostApplication::current() {
    return X11Desktop().frontmostApplication();
}

} // namespace pv
