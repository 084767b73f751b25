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

std::vector<fs::path> UserFolders::dataDirs() {
    const char* setting = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs = setting != nullptr && *setting != '\0' ? setting : "/usr/local/share:/usr/share";
    std::vector<fs::path> folders;
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        if (const auto dir = dirs.substr(0, colon); !dir.empty()) folders.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return folders;
}

} // namespace pv
