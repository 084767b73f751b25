#pragma once

// Soft shadows under rounded shapes, painted from a blurred nine-slice tile made once per (corner
// radius, blur, opacity, colour, device pixel ratio) and kept for the process. QGraphicsDropShadowEffect would
// render the whole subtree off-screen and blur it again on every paint.

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tw {

struct TWShadow {
    double blur = 18;   // blur radius in logical pixels
    double opacity = 0; // of `color`
    QPointF offset;     // logical pixels
    QColor color = Qt::black;

    // The room a shape needs around it so its shadow is not cut by the widget's own edges.
    QMargins margins() const;
    // Paints the shadow of a rounded rectangle `shape` with corner radius `cornerRadius`.
    void paint(QPainter& painter, const QRectF& shape, double cornerRadius) const;
};

} // namespace tw
