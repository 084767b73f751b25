#pragma once

// Whether the windowed application could open a window at all. Asked by the executable before it opens the
// application library: without a display Qt aborts the process with a core dump, which tells a user in an
// SSH shell or on a console nothing. Holds no Qt.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct GraphicalSession {
    static constexpr std::string_view missingText =
        "PulseVorix: the window needs a graphical session, and none can be reached here; "
        "--capture-diagnostic works without one.\n";

    // What the decision reads of the environment (an unset or empty variable is nothing).
    struct Environment {
        std::optional<std::string> platform;       // QT_QPA_PLATFORM
        std::optional<std::string> display;        // DISPLAY
        std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
        std::optional<std::string> waylandSocket;  // WAYLAND_SOCKET, a connection handed over by the parent
        std::optional<std::string> runtimeDir;     // XDG_RUNTIME_DIR
        std::optional<std::string> eglfsIntegration; // QT_QPA_EGLFS_INTEGRATION: how eglfs reaches its screen
        std::optional<std::string> eglfsFramebuffer; // QT_QPA_EGLFS_FB: eglfs's framebuffer device
        std::optional<std::string> framebufferDrm;   // QT_QPA_FB_DRM: linuxfb draws through DRM instead

        static Environment ofProcess();
    };

    struct Probes {
        std::function<bool(const std::string& display)> x11;
        std::function<bool(const std::string& socketPath)> wayland;
        std::function<bool(const std::string& device)> framebuffer; // opens, and is a framebuffer
        std::function<bool()> drmCard; // some /dev/dri/card* opens for reading and writing
    };

    // The platforms Qt would try, in order: the names QT_QPA_PLATFORM lists (each without its options), or X11
    // and Wayland when it is unset.
    static std::vector<std::string> platformNames(const std::optional<std::string>& platform);

    // True when the platform Qt would pick (QT_QPA_PLATFORM, a ';'-separated list, or X11 and Wayland when it
    // is unset) can reach its display. The platforms that draw on the console need their device, which Qt
    // opens only after it committed to them, aborting when it cannot: linuxfb its framebuffer (its "fb="
    // option, else /dev/fb0) or, with QT_QPA_FB_DRM, a DRM card; eglfs the display its integration uses
    // (QT_QPA_EGLFS_INTEGRATION, else X11 when DISPLAY is set and DRM when not; "none" for the framebuffer
    // QT_QPA_EGLFS_FB names, else /dev/fb0). Platforms that need no display (offscreen, minimal, vnc, ...)
    // always can.
    static bool reachable(const Environment& environment, const Probes& probes);

    // The real probes: an X connection (through libxcb, opened only here), a connect() to the Wayland
    // compositor's socket, and the console's devices opened without blocking.
    static Probes systemProbes();

    GraphicalSession() = delete;
};

} // namespace pv
