#pragma once

// What the keyboard's focus adds to a control as a person sees it: the control drawn without and with the
// focus, and where the focus painted the ring's colour over something else. A ring is whole when every side
// shows at its middle and its middle stays as it was.

#include "theme/focus_ring.hpp"

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdlib>

namespace pv::test {

inline bool inRingColour(QRgb pixel) {
    const QColor ring = focus_ring::color().toQColor();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 40; };
    return near(qRed(pixel), ring.red()) && near(qGreen(pixel), ring.green()) && near(qBlue(pixel), ring.blue());
}

struct FocusRingProbe {
    QImage without, with;

    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < with.width() && y < with.height() && x < without.width() &&
               y < without.height() && inRingColour(with.pixel(x, y)) && !inRingColour(without.pixel(x, y));
    }
    QRect bounds() const {
        QRect box;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (at(x, y)) box |= QRect(x, y, 1, 1);
        return box;
    }
    // Some ring pixel within `depth` pixels of the box's edge, going in from (x, y) by (dx, dy).
    bool sideAt(int x, int y, int dx, int dy, int depth = 3) const {
        for (int i = 0; i < depth; ++i)
            if (at(x + i * dx, y + i * dy)) return true;
        return false;
    }
    // A closed ring at least `least` pixels across, not a fill.
    bool whole(int least = 12) const {
        const QRect box = bounds();
        if (box.width() < least || box.height() < least) return false;
        const QPoint mid = box.center();
        return sideAt(box.left(), mid.y(), 1, 0) && sideAt(box.right(), mid.y(), -1, 0) &&
               sideAt(mid.x(), box.top(), 0, 1) && sideAt(mid.x(), box.bottom(), 0, -1) && !at(mid.x(), mid.y());
    }

    // `shown` (the control itself, or what draws it) with the focus `control` has now and without it; the
    // focus is given back as Tab gives it.
    static FocusRingProbe of(QWidget* control, QWidget* shown = nullptr) {
        if (shown == nullptr) shown = control;
        FocusRingProbe probe;
        probe.with = shown->grab().toImage();
        control->clearFocus();
        QApplication::processEvents();
        probe.without = shown->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return probe;
    }
};

} // namespace pv::test
