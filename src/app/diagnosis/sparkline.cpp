/*
 * Turns a series of values into points, the points into a line and an area, and paints both. The
 * geometry is in static functions without any widget state, and each repaint runs them again for
 * the current size, so a resize needs no extra handling.
 */
#include "diagnosis/sparkline.hpp"

#include "common/display_format.hpp"
#include "diagnosis/report_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/text_line.hpp"

#include <QPainter>

#include <algorithm>

namespace pv {

Sparkline::Sparkline(std::vector<double> values, QWidget* parent) : QWidget(parent), values_(std::move(values)) {
    setAccessibleName(qText(ReportTexts::chartLabel));
    setAccessibleDescription(qText(ReportTexts::chartPeak(values_, display::currentNumberLocale())));
    setMinimumHeight(defaultHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<QPointF> Sparkline::points(const std::vector<double>& values, double width, double height) {
    std::vector<QPointF> out;
    if (values.empty()) return out;
    // At least 1, which also rules out a division by zero. In a box 100 wide and 50 high, the
    // values 0.5 and 2 give a scale of 2 and the points (0, 39) and (100, 6).
    const double scale = std::max(1.0, *std::max_element(values.begin(), values.end()));
    const std::size_t n = values.size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A single value has no gap to divide the width by, so it goes to the left edge.
        const double x = n == 1 ? 0 : static_cast<double>(i) * width / static_cast<double>(n - 1);
        out.emplace_back(x, (1 - 0.88 * values[i] / scale) * height);
    }
    return out;
}

QPainterPath Sparkline::linePath(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

QPainterPath Sparkline::areaPath(const std::vector<QPointF>& points, double height) {
    QPainterPath path;
    if (points.empty()) return path;
    // Starts and ends on the bottom edge under the first and last point, so closing the path runs
    // along that edge.
    path.moveTo(points.front().x(), height);
    for (const QPointF& point : points) path.lineTo(point);
    path.lineTo(points.back().x(), height);
    path.closeSubpath();
    return path;
}

void Sparkline::paintEvent(QPaintEvent*) {
    const auto shown = points(values_, width(), height());
    if (shown.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor coral = PulseTheme::coral.toQColor();
    // The area goes first, so the line lies on top of it.
    painter.fillPath(areaPath(shown, height()), PulseTheme::coral.opacity(areaOpacity).toQColor());
    QPen pen(coral, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(linePath(shown), pen);
}

} // namespace pv
