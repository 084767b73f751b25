#include "theme/focus_ring.hpp"

#include "theme/pulse_theme.hpp"

#include <QPainter>
#include <QPen>

namespace pv::focus_ring {

tw::TWColor color() {
    return PulseTheme::ink;
}

void paint(QPainter& painter, const QRectF& edge, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    // The pen is centred on its path: half its width in puts the ring's outer side on the edge.
    const double half = width / 2.0;
    painter.setPen(QPen(color().toQColor(), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                            std::max(0.0, radius - half));
    painter.restore();
}

QString border() {
    return QStringLiteral("border: %1px solid %2;").arg(width).arg(color().toQColor().name(QColor::HexArgb));
}

} // namespace pv::focus_ring
