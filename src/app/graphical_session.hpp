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

        static Environment ofProcess();
    };

    struct Probes {
        std::function<bool(const std::string& display)> x11;
        std::function<bool(const std::string& socketPath)> wayland;
    };

    // The platforms Qt would try, in order: the names QT_QPA_PLATFORM lists (each without its options), or X11
    // and Wayland when it is unset.
    static std::vector<std::string> platformNames(const std::optional<std::string>& platform);

    // True when the platform Qt would pick (QT_QPA_PLATFORM, a ';'-separated list, or X11 and Wayland when it
    // is unset) can reach its display. Platforms that need no display (offscreen, vnc, eglfs, ...) always can.
    static bool reachable(const Environment& environment, const Probes& probes);

    // The real probes: an X connection (through libxcb, opened only here) and a connect() to the Wayland
    // compositor's socket.
    static Probes systemProbes();

    GraphicalSession() = delete;
};

} // namespace pv
