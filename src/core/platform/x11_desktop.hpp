#pragma once

#include "platform/desktop_entry_cache.hpp"
#include "platform/desktop_session.hpp"
#include "platform/x11_connection.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace pv {

// The desktop under X11 or XWayland, read through one long-lived connection and a desktop-entry cache, so a
// warm lookup costs a few round trips to the server. The connection is opened on first use and again after
// the server dropped it. Under plain Wayland or without a display every answer is empty. Thread-safe.
class X11Desktop final : public DesktopSession {
public:
    explicit X11Desktop(std::string displayName = X11Connection::displayFromEnvironment(),
                        DesktopEntryCache entries = DesktopEntryCache());

    // The application of the window with the input focus (EWMH _NET_ACTIVE_WINDOW): its desktop entry's name
    // and id, else its window class; its pid from _NET_WM_PID when set.
    std::optional<FrontmostApplication> frontmostApplication() override;
    // The application of the first managed window (EWMH _NET_CLIENT_LIST) whose _NET_WM_PID is `pid`.
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    // Never accepted: X11 names no application bundle, so no application is ever asked through here.
    bool terminate(std::int32_t pid) override;

private:
    X11Connection* connection();
    FrontmostApplication application(X11Connection& x, X11Connection::Window window, std::string windowClass);

    std::string displayName_;
    std::mutex mutex_;
    std::optional<X11Connection> connection_;
    DesktopEntryCache entries_;
};

} // namespace pv
