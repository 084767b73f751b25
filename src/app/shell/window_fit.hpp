#pragma once

// Sizes that keep a window of the program whole on its screen. The window manager's frame is unknown
// before a window first shows, so room is kept for it. A window sized to fit is left where the window
// manager puts it: moving a window before its first paint lost that paint under openbox.

#include <QSize>

class QScreen;
class QWidget;

namespace pv::window_fit {

// Room kept for the window manager's frame around a window: the title bar and borders.
inline constexpr int frameAllowanceWidth = 12;
inline constexpr int frameAllowanceHeight = 48;

// `wanted` within what a screen whose available area (without its panels) is `available` leaves for the
// window, never below `minimum`.
QSize fitted(const QSize& wanted, const QSize& available, const QSize& minimum = {});

// The available size of the screen `window` will show on: that of `anchor` when it shows, else the
// window's own screen, else the primary one; empty without a screen.
QSize availableFor(const QWidget& window, const QWidget* anchor = nullptr);

} // namespace pv::window_fit
