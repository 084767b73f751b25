/*
 * Centres a window over its anchor and then shifts it inside the screen's available area, counting
 * the frame as part of the window.
 */
#include "shell/window_placement.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pv {

QPoint placedWithin(const QRect& over, const QSize& frame, const QRect& area) {
    QPoint corner = over.center() - QPoint(frame.width() / 2, frame.height() / 2);
    // The outer max wins for a frame too wide for the area, so its left edge stays visible. With
    // an area from 0 to 999 and a frame of 400, x ends between 0 and 600.
    corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - frame.width())));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - frame.height())));
    return corner;
}

void placeOver(QWidget* window, const QWidget* anchor) {
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The decorations' size: the window's own once it has been shown, else the anchor's (the same window
    // manager draws both), else none.
    QSize decorations = window->frameGeometry().size() - window->geometry().size();
    if (decorations.isEmpty() && anchor && anchor->isVisible())
        decorations = anchor->frameGeometry().size() - anchor->geometry().size();
    const QSize frame = window->size() + decorations.expandedTo(QSize(0, 0));
    // A hidden anchor still chooses the screen, but the window is then centred on the available
    // area.
    const QRect over = anchor && anchor->isVisible() ? anchor->frameGeometry() : area;
    window->move(placedWithin(over, frame, area));
}

} // namespace pv
