#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv {

// What can be said about a process from its executable path and readings, without any file access.
struct ProcessUnderstanding {
    // The outermost application bundle (a path component ending in ".app") that contains the executable,
    // normalised without empty components; nothing for a relative path, a ".." component, or a path that
    // ends at the bundle itself. Pure; any thread.
    static std::optional<std::string> appPath(std::string_view executable);

    // The name an application is shown by: the bundle path's last component (a trailing "/" ignored)
    // without its extension, so ".../Terminal.app" gives "Terminal". Pure; any thread.
    static std::string appDisplayName(std::string_view bundlePath);
};

} // namespace pv
