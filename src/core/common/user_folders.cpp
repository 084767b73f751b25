#include "common/user_folders.hpp"

#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;

// The setting when it names an absolute path, else the folder below the home folder.
fs::path baseFolder(const char* variable, const char* belowHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    return fs::path(UserFolders::home()) / belowHome;
}

} // namespace

const std::string& UserFolders::home() {
    static const std::string folder = [] {
        if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') return std::string(env);
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
            return std::string(pw->pw_dir);
        return std::string();
    }();
    return folder;
}

fs::path UserFolders::dataHome() {
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

fs::path UserFolders::configHome() {
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

namespace {

// The folders of a colon-separated list setting in their order (empty entries skipped), or the fallback
// when it is unset or empty.
std::vector<fs::path> folderList(const char* variable, std::string_view fallback) {
    const char* setting = std::getenv(variable);
    std::string_view dirs = setting != nullptr && *setting != '\0' ? setting : fallback;
    std::vector<fs::path> folders;
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        if (const auto dir = dirs.substr(0, colon); !dir.empty()) folders.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return folders;
}

} // namespace

std::vector<fs::path> UserFolders::dataDirs() {
    return folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<fs::path> UserFolders::configDirs() {
    return folderList("XDG_CONFIG_DIRS", "/etc/xdg");
}

} // namespace pv
