#include "live/monitoring_surface.hpp"

#include "live/live_view_model.hpp"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace pv {

MonitoringSurface::MonitoringSurface(QWidget* window, LiveViewModel* model)
    : QObject(window), window_(window), model_(model) {
    window->installEventFilter(this);
    report();
}

MonitoringSurface::~MonitoringSurface() {
    if (reported_ && model_) model_->setSurfaceVisible(id_, false);
}

bool MonitoringSurface::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        // Posted, so the window's own state (its native window, its exposure) is settled first.
        QMetaObject::invokeMethod(this, &MonitoringSurface::report, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MonitoringSurface::report() {
    if (!window_) return;
    // The native window exists once the widget has been shown; its exposure changes arrive there.
    if (QWindow* handle = window_->windowHandle(); handle != nullptr && handle != handle_) {
        handle_ = handle;
        handle->installEventFilter(this);
    }
    const bool visible = window_->isVisible() && !window_->isMinimized() && (!handle_ || handle_->isExposed());
    if (visible == reported_) return;
    reported_ = visible;
    if (model_) model_->setSurfaceVisible(id_, visible);
}

} // namespace pv
