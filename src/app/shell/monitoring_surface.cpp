#include "shell/monitoring_surface.hpp"

#include <QEvent>
#include <QTimer>
#include <QUuid>
#include <QWindow>

namespace pv {

MonitoringSurface::MonitoringSurface(QWidget* host, VisibilityReport visibility, OpenReport onWindowOpen)
    : QObject(host), id_(QUuid::createUuid()), host_(host),
      visibility_(std::move(visibility)), onWindowOpen_(std::move(onWindowOpen)) {
    host->installEventFilter(this);
    attach();
}

MonitoringSurface::~MonitoringSurface() { detach(); }

bool MonitoringSurface::visibleWindow(bool shown, bool minimised, bool exposed) {
    return shown && !minimised && exposed;
}

bool MonitoringSurface::windowVisible() const {
    if (!window_) return false;
    return visibleWindow(window_->isVisible(), window_->windowState() & Qt::WindowMinimized,
                         handle_ && handle_->isExposed());
}

void MonitoringSurface::attach() {
    detach();
    if (!host_) return;
    window_ = host_->window();
    window_->installEventFilter(this);
    // The native window exists once the window was shown; exposure is told to it, not to the widget.
    handle_ = window_->windowHandle();
    if (handle_) handle_->installEventFilter(this);
    reportVisibility();
}

void MonitoringSurface::detach() {
    if (window_ && window_ != host_) window_->removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
    window_.clear();
    handle_.clear();
    reportVisible(false);
}

void MonitoringSurface::reportVisible(bool visible) {
    if (visibility_) visibility_(id_, visible);
}

void MonitoringSurface::reportVisibility() {
    const bool visible = windowVisible();
    reportVisible(visible);
    if (!lastOpen_) reportOpen(window_ && window_->isVisible());
    else if (window_ && window_->isVisible()) reportOpen(true);
}

void MonitoringSurface::reportOpen(bool open) {
    if (lastOpen_ == open) return;
    lastOpen_ = open;
    // Only the latest report is delivered: one overtaken before the loop ran it is dropped.
    const auto report = ++openReports_;
    QTimer::singleShot(0, this, [this, open, report] {
        if (report == openReports_ && onWindowOpen_) onWindowOpen_(open);
    });
}

bool MonitoringSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::ParentChange) {
        // Moved into another window: the old one no longer counts.
        attach();
        return false;
    }
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            if (!handle_ && (handle_ = window_->windowHandle())) handle_->installEventFilter(this);
            reportVisibility();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange: reportVisibility(); break;
        case QEvent::Close:
            // A close reaches here only once the program lets the window close (a close the quit review
            // refuses is taken before, see PulseVorixApp): it is the window's will-close notice.
            reportOpen(false);
            reportVisible(false);
            break;
        default: break;
        }
    } else if (watched == handle_ && event->type() == QEvent::Expose) {
        // The window's exposure is already updated when its expose event is delivered.
        reportVisibility();
    }
    return false;
}

} // namespace pv
