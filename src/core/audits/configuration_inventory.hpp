#pragma once

#include "common/date.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// One known settings file as the inventory found it.
struct ConfigurationFile {
    static constexpr std::string_view statusPresent = "Present";
    static constexpr std::string_view statusSymlink = "Symlink · not followed";
    static constexpr std::string_view statusNotRegular = "Not a regular file";
    static constexpr std::string_view statusUnavailable = "Unavailable · access or path";
    static constexpr std::string_view userScope = "User";

    std::string path;                   // home + "/" + the known relative path
    std::string owner;                  // the tool that reads it
    std::string scope;                  // always "User"
    std::string status;                 // one of the four status texts
    std::optional<std::uint64_t> bytes; // only when present
    std::optional<Date> modified;       // only when present; whole seconds

    const std::string& id() const { return path; }
    // The last component of the path (".zshrc", "config.fish").
    std::string name() const;

    friend bool operator==(const ConfigurationFile&, const ConfigurationFile&) = default;
};

struct ConfigurationScan {
    std::vector<ConfigurationFile> files; // found or uncheckable files, by path
    Date sampledAt;                       // when the scan finished
    int checkedPaths = 0;                 // always the number of known files
};

// The status of twelve known shell and tool settings files in the home folder, from metadata only: no
// listed file is opened or read, no folder listed, and no symbolic link followed, neither at the file nor
// at any folder on the way. Pure apart from the file-system reads; any thread.
struct ConfigurationInventory {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> homeFiles{{
        {".zshrc", "Zsh"},
        {".zprofile", "Zsh"},
        {".zshenv", "Zsh"},
        {".bashrc", "Bash"},
        {".bash_profile", "Bash"},
        {".profile", "Shell"},
        {".config/fish/config.fish", "Fish"},
        {".gitconfig", "Git"},
        {".codex/config.toml", "Codex"},
        {".claude/settings.json", "Claude"},
        {".config/opencode/opencode.json", "OpenCode"},
        {".config/opencode/opencode.jsonc", "OpenCode"},
    }};

    // Never fails: a file that cannot be checked is listed as unavailable, a missing one is left out.
    static ConfigurationScan scan(std::string_view home);

    // One path: nothing when it or a folder on the way does not exist, or the path holds no component or a
    // ".." component.
    static std::optional<ConfigurationFile> metadata(std::string_view path, std::string_view owner);
};

} // namespace pv
