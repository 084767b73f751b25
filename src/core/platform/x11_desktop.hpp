#pragma once

#include "platform/desktop_entry_index.hpp"
#include "platform/desktop_entry_refresher.hpp"
#include "platform/desktop_session.hpp"
#include "platform/x11_connection.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pv {

// The desktop under X11 or XWayland, read through one long-lived connection, with windows named from an
// index of the applications folders that a thread of its own builds and keeps current, so a lookup costs a
// few round trips to the server and never reads a folder or a desktop entry (a window is named by its class
// until the index is built). The connection is opened on first use and again after the server dropped it.
// Under plain Wayland or without a display every answer is empty. Thread-safe.
class X11Desktop final : public DesktopSession {
public:
    // Without an index every window is named by its class.
    explicit X11Desktop(std::string displayName = X11Connection::displayFromEnvironment(),
                        std::shared_ptr<DesktopEntryIndex> applications = std::make_shared<DesktopEntryIndex>());
    // With an index that others share, kept current by its refresher.
    X11Desktop(std::string displayName, std::shared_ptr<DesktopEntryRefresher> applications);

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
    std::shared_ptr<const DesktopEntryIndex> applications_;
    std::shared_ptr<DesktopEntryRefresher> refresher_;
};

} // namespace pv
