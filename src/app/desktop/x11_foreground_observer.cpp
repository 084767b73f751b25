/*
 * Turns traffic on an X connection into a Qt signal: a socket notifier on the watch's descriptor
 * calls readEvents, which asks the watch whether the active window changed and emits activated if
 * so.
 */
#include "desktop/x11_foreground_observer.hpp"

#include "platform/active_window_watch.hpp"

#include <QSocketNotifier>

namespace pv {

X11ForegroundObserver::X11ForegroundObserver(QObject* parent)
    : X11ForegroundObserver(X11Connection::displayFromEnvironment(), parent) {}

X11ForegroundObserver::X11ForegroundObserver(const std::string& displayName, QObject* parent)
    : QObject(parent), watch_(ActiveWindowWatch::open(displayName)) {
    // Leaves notifier_ null, which is how observing() comes to answer false.
    if (!watch_ || watch_->fd() < 0) return;
    notifier_ = new QSocketNotifier(watch_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11ForegroundObserver::readEvents);
}

X11ForegroundObserver::~X11ForegroundObserver() = default;

void X11ForegroundObserver::readEvents() {
    // Runs before the descriptor is checked, so a change found in the last read is still announced
    // below.
    const bool changed = watch_->activeWindowChanged();
    if (watch_->fd() < 0) {
        // The server went away: nothing more will come, and a dead descriptor would wake us forever.
        notifier_->setEnabled(false);
    }
    if (changed) emit activated();
}

} // namespace pv
