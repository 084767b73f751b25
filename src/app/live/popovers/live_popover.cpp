/*
 * Opens a fixed-size popup beside an anchor and reports when it goes away. popUp() takes the
 * anchor's global rectangle and leaves the arithmetic to placement(), which touches no widget.
 * Escape only calls close(); closed() comes from hideEvent(), so every way of hiding ends in the
 * same signal.
 */
#include "live/popovers/live_popover.hpp"

#include "theme/pulse_theme.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace pv {

namespace {
// Room between the anchor and the popover.
constexpr int gap = 6;
} // namespace

LivePopover::LivePopover(QSize size, QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    pulseTheme(this);
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(size);
}

QPoint LivePopover::placement(QSize size, const QRect& anchor, const QRect& screen) {
    int x = anchor.right() + 1 - size.width();
    int y = anchor.bottom() + 1 + gap;
    // Flips above only when the room below is short and the whole popover fits above. With a
    // screen 1080 high, an anchor at top 700, height 30, and a popover 480 high, 736 + 480 passes
    // 1080, so y becomes 700 - 6 - 480 = 214.
    if (y + size.height() > screen.bottom() + 1 && anchor.top() - gap - size.height() >= screen.top())
        y = anchor.top() - gap - size.height();
    // max() keeps the upper bound from dropping below the lower one, which std::clamp requires; an
    // oversized popover then starts at the left and top edges.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void LivePopover::popUp(QWidget* anchor) {
    QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(at.topLeft(), size());
    move(placement(size(), at, area));
    show();
    raise();
    activateWindow();
}

void LivePopover::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LivePopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit closed();
}

void LivePopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulseTheme::fog.toQColor());
    painter.setPen(PulseTheme::divider.toQColor());
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace pv
