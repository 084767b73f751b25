#include "platform/active_window_watch.hpp"

#include <X11/Xlib.h>

namespace pv {

std::unique_ptr<ActiveWindowWatch> ActiveWindowWatch::open(const std::string& displayName) {
    auto connection = X11Connection::open(displayName);
    if (!connection) return nullptr;
    // Made here when no window manager made it yet, so a manager that starts later is still heard.
    const Atom active = XInternAtom(connection->display(), "_NET_ACTIVE_WINDOW", False);
    if (active == None) return nullptr;
    XSelectInput(connection->display(), connection->root(), PropertyChangeMask);
    // Wait until the server has taken the selection: a flush only sends it, and a change another client
    // makes meanwhile would not be heard.
    XSync(connection->display(), False);
    return std::unique_ptr<ActiveWindowWatch>(new ActiveWindowWatch(std::move(*connection), active));
}

ActiveWindowWatch::ActiveWindowWatch(X11Connection connection, unsigned long activeWindowAtom)
    : connection_(std::move(connection)), activeWindowAtom_(activeWindowAtom) {}

int ActiveWindowWatch::fd() const {
    if (connection_.broken()) return -1;
    return ConnectionNumber(connection_.display());
}

bool ActiveWindowWatch::activeWindowChanged() {
    if (connection_.broken()) return false;
    Display* display = connection_.display();
    bool changed = false;
    // XPending reads what arrived on the socket without blocking.
    while (!connection_.broken() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == activeWindowAtom_) changed = true;
    }
    return changed;
}

} // namespace pv
