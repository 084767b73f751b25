#pragma once

#include "platform/frontmost_application.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pv {

// A running application as the desktop knows it: one that has a top-level window.
struct RunningApplication {
    // The desktop entry's id, when one matches the window's class.
    std::optional<std::string> bundleID{};
    bool terminated = false;
    // The folder of the application's bundle. Linux desktops register none, so an application is never
    // asked to quit and a quit stops its processes instead.
    std::optional<std::string> bundlePath{};

    bool operator==(const RunningApplication&) const = default;
};

// What the live model asks of the desktop: the application in front, and whether a process still runs as an
// application. Linux keeps no bundle location or version for an application, so none is asked for.
class DesktopSession {
public:
    virtual ~DesktopSession() = default;
    virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    // Asks the application running as this process to quit (it may ask the user to save first); whether the
    // desktop accepted the request. Only asked of an application with a bundle.
    virtual bool terminate(std::int32_t pid) = 0;
};

} // namespace pv
