/*
 * Paints a list of numbers as a rounded line above a gradient that fades out towards the bottom.
 * Each paint works out the scale from the stored values and the colour from the given one or the
 * palette, so neither is cached.
 */
#include "dashboard/tw_sparkline.hpp"

#include "kit/tw_accessibility.hpp"
#include "kit/tw_theme.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace tw {

TWSparkline::TWSparkline(std::vector<double> values, std::optional<TWColor> color, double height, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), color_(color) {
    setFixedHeight(static_cast<int>(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    twAccessibleHidden(this);
}

TWColor TWSparkline::lineColor() const { return color_.value_or(paletteOf(this).brand); }

QSize TWSparkline::sizeHint() const { return {120, height()}; }

void TWSparkline::paintEvent(QPaintEvent*) {
    // Without values the widget keeps its fixed height and paints nothing.
    if (values_.empty()) return;
    const TWColor c = lineColor();
    const TWChartScale s = scale();
    // Half the stroke inside the edges, so the line is not cut at the top and bottom.
    const QRectF plot = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(plot.topLeft(), plot.bottomLeft());
    fill.setColorAt(0, c.opacity(c.alpha * sparklineFillOpacity).toQColor());
    fill.setColorAt(1, c.opacity(0).toQColor());
    // The area and the line below take the same scale and plot rectangle; with different ones the
    // fill would drift from the stroke.
    painter.fillPath(chartArea(values_, s.y.lower, s, plot), fill);
    QPen pen(c.toQColor(), sparklineLineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chartLine(values_, s, plot));
}

} // namespace tw
