/*
 * Limits a window's size to its screen, less the frame allowance.
 */
#include "shell/window_fit.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pv::window_fit {

QSize fitted(const QSize& wanted, const QSize& available, const QSize& minimum) {
    const QSize room(available.width() - frameAllowanceWidth, available.height() - frameAllowanceHeight);
    // The minimum is applied last and wins. Wanted 1200 x 900 on 1280 x 800 leaves room for 1268 x
    // 752, giving 1200 x 752.
    return wanted.boundedTo(room).expandedTo(minimum);
}

QSize availableFor(const QWidget& window, const QWidget* anchor) {
    const QScreen* screen = anchor && anchor->isVisible() ? anchor->screen() : nullptr;
    if (!screen) screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

} // namespace pv::window_fit
