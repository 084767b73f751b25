#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pv {

// The application whose window has the input focus, as the X server tells it (EWMH _NET_ACTIVE_WINDOW,
// _NET_WM_PID and WM_CLASS; XWayland windows included). Under plain Wayland or without a display there is
// none: the reading stays empty rather than guessed.
struct FrontmostApplication {
    std::string name;                    // the desktop entry's Name, else the window class
    std::optional<std::string> bundleID; // the desktop entry's id ("org.gnome.Nautilus"), when one matches
    std::optional<int> pid;              // the window's _NET_WM_PID, when set

    // Reads the focused window's application from the display named by $DISPLAY, through a connection
    // opened for this one call (the live model keeps an X11Desktop instead).
    static std::optional<FrontmostApplication> current();

    // The desktop entry for a window class: "<class>.desktop" (any case) or an entry whose StartupWMClass
    // equals the class, searched in the XDG application folders in order. Returns {id, Name}.
    struct DesktopEntry {
        std::string id;
        std::string name;
    };
    static std::optional<DesktopEntry>
    desktopEntry(const std::string& windowClass,
                 const std::vector<std::filesystem::path>& applicationFolders);
};

} // namespace pv
