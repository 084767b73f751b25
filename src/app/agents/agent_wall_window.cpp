#include "agents/agent_wall_window.hpp"

#include "agents/agent_wall_view.hpp"
#include "agents/agents_texts.hpp"
#include "shell/window_fit.hpp"
#include "theme/pulse_theme.hpp"

#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace pv {

AgentWallFullScreenRequest::AgentWallFullScreenRequest(QWidget* window, Enter enter)
    : QObject(window), window_(window), enter_(std::move(enter)) {
    if (!enter_) enter_ = [](QWidget* shown) { shown->showFullScreen(); };
    window->installEventFilter(this);
}

bool AgentWallFullScreenRequest::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == window_ && !requested_) {
        requested_ = true;
        // After the window has finished showing; it may be gone by then, or put in full screen by the user.
        QTimer::singleShot(0, this, [this] {
            if (window_ && !window_->isFullScreen()) enter_(window_);
        });
    }
    return QObject::eventFilter(watched, event);
}

AgentWallWindow::AgentWallWindow(LiveViewModel& live, MonitoringSurface::VisibilityReport visibility,
                                 AgentWallFullScreenRequest::Enter enterFullScreen, QWidget* parent)
    : QWidget(parent, Qt::Window), live_(live) {
    pulseTheme(this);
    fillWithFog(this);
    setWindowTitle(agents_texts::agentWallTitle);
    setMinimumSize(minimumWidth, minimumHeight);
    // Left full screen, the window keeps this size: whole on the screen it opens on, frame included.
    resize(window_fit::fitted(QSize(defaultWidth, defaultHeight), window_fit::availableFor(*this), minimumSize()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    wall_ = new AgentWallView(live_, this);
    layout->addWidget(wall_);
    surface_ = new MonitoringSurface(wall_, std::move(visibility));
    request_ = new AgentWallFullScreenRequest(this, std::move(enterFullScreen));
    // A full-screen window has no title bar to leave it by: the desktop's keys do it. F11 goes in and out of
    // full screen, Escape leaves it (the window manager's frame comes back), Ctrl+W closes the wall.
    new QShortcut(QKeySequence(Qt::Key_F11), this, [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] {
        if (isFullScreen()) showNormal();
    });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] { close(); });
}

void AgentWallWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Idempotent: a running model is left as it is.
    live_.start();
}

} // namespace pv
