#pragma once

// Where a window of the program opens so that all of it shows: over the window it belongs with, moved inside
// the available part of that window's screen (without the panels). A window manager may place a new window
// partly off the screen, or where the main window is not.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace pv {

// The top-left corner of a frame of `frame` size centred on `over` and then moved inside `area` (its top-left
// corner kept inside when it is larger than the area).
QPoint placedWithin(const QRect& over, const QSize& frame, const QRect& area);

// Moves `window` (not shown yet) to where placedWithin puts it, over `anchor` on the anchor's screen (the
// primary screen without an anchor). Its frame is taken as large as the anchor's, or its own when it has
// been shown before.
void placeOver(QWidget* window, const QWidget* anchor);

} // namespace pv
