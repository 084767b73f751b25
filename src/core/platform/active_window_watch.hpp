#pragma once

#include "platform/x11_connection.hpp"

#include <memory>
#include <string>

namespace pv {

// Tells when the window with the input focus changes, from the root window's _NET_ACTIVE_WINDOW property
// (set by the window manager under X11 and XWayland). It keeps a connection of its own that only listens,
// so its descriptor becomes readable exactly when the server sent something: wait on fd(), then call
// activeWindowChanged(). Not thread-safe.
class ActiveWindowWatch {
public:
    // Nothing without a reachable X server.
    static std::unique_ptr<ActiveWindowWatch> open(const std::string& displayName = X11Connection::displayFromEnvironment());

    // The connection's descriptor; -1 once the server dropped it.
    int fd() const;
    // Reads every event the server sent; true when one of them changed the active window.
    bool activeWindowChanged();

private:
    ActiveWindowWatch(X11Connection connection, unsigned long activeWindowAtom);

    X11Connection connection_;
    unsigned long activeWindowAtom_;
};

} // namespace pv
