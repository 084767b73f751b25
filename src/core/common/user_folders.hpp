#pragma once

// The current user's folders: the home folder and the XDG base folders the program reads and writes below.

#include <filesystem>
#include <string>
#include <vector>

namespace pv {

struct UserFolders {
    // $HOME when it is absolute, else the password database's entry; empty when neither names one. Read
    // once: the home folder does not move while the program runs.
    static const std::string& home();

    // $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share; a relative or empty setting is
    // ignored, as the base-directory rules require. Read on every call.
    static std::filesystem::path dataHome();

    // $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config. Read on every call.
    static std::filesystem::path configHome();

    // The folders of $XDG_DATA_DIRS in their order (empty entries skipped), or /usr/local/share and
    // /usr/share when it is unset or empty. Read on every call.
    static std::vector<std::filesystem::path> dataDirs();

    // The folders of $XDG_CONFIG_DIRS in their order (empty entries skipped), or /etc/xdg when it is unset or
    // empty. Read on every call.
    static std::vector<std::filesystem::path> configDirs();
};

} // namespace pv
