/*
 * Computes ranges, marks, colours and painter paths from plain values, keeping nothing between
 * calls. A scale from one of the two scale functions goes into chartPoint(), through which the
 * path functions place their points. The overloads for plain values number them by position and
 * hand over to the overloads for points.
 */
#include "dashboard/tw_chart_geometry.hpp"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tw {

TWChartScale sparklineScale(std::span<const double> values) {
    double lo = 0, hi = 1;
    if (!values.empty()) {
        const auto [min, max] = std::minmax_element(values.begin(), values.end());
        lo = *min;
        hi = *max;
    }
    // The values 10, 20, 30 have a spread of 20, so the pad is 1.6 and y runs from 8.4 to 31.6. A
    // flat series counts as a spread of 1: all 5 gives 4.92 to 5.08, which puts its line at
    // mid-height.
    const double pad = std::max(hi - lo, 1.0) * 0.08;
    const double last = values.empty() ? 0 : double(values.size() - 1);
    // One value alone would give x the range 0 to 0, by which chartPoint() would divide; hence the
    // end of at least 1.
    return {{0, std::max(last, 1.0)}, {lo - pad, hi + pad}};
}

TWChartScale areaChartScale(const std::vector<TWChartSeries>& series) {
    std::optional<double> largest;
    std::size_t maxCount = 0;
    for (const auto& s : series) {
        maxCount = std::max(maxCount, s.values.size());
        for (const double v : s.values)
            if (!largest || v > *largest) largest = v;
    }
    const double positions = maxCount == 0 ? 0 : double(maxCount - 1);
    // A largest value of 40 gives 0 to 46. The lower end stays at 0 whatever the values are, so
    // the areas can stand on zero.
    return {{0, std::max(positions, 1.0)}, {0, 1.15 * largest.value_or(1.0)}};
}

int areaChartLabelStep(qsizetype labelCount) {
    // Adding 5 before the whole-number division rounds up: 12 labels give 17 / 6 = 2, and 13 give
    // 3, which shows positions 0, 3, 6, 9 and 12.
    return std::max<int>(1, static_cast<int>((labelCount + 5) / 6));
}

std::vector<int> areaChartLabelPositions(qsizetype labelCount) {
    std::vector<int> positions;
    const int step = areaChartLabelStep(labelCount);
    for (qsizetype i = 0; i < labelCount; i += step) positions.push_back(static_cast<int>(i));
    return positions;
}

std::vector<double> chartValueMarks(TWChartRange range, int desired) {
    const double span = range.upper - range.lower;
    // The logarithm below needs a positive span; the negated test also refuses one that is not a
    // number.
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper) || !(span > 0)) return {};
    const int top = static_cast<int>(std::floor(std::log10(span)));
    double best = 0;
    long bestFirst = 0, bestLast = -1;
    // Steps are tried from large to small, and only a strictly nearer count replaces the best, so
    // a tie keeps the larger step. For 0 to 46 and 4 desired marks, step 20 gives three marks and
    // step 10 gives five; both miss by one, so the marks are 0, 20 and 40.
    for (int exponent = top + 1; exponent >= top - 2; --exponent) {
        for (const double m : {5.0, 2.0, 1.0}) {
            const double step = m * std::pow(10.0, exponent);
            // A hair of tolerance so a bound that is a multiple of the step counts despite rounding.
            const long first = static_cast<long>(std::ceil(range.lower / step - 1e-9));
            const long last = static_cast<long>(std::floor(range.upper / step + 1e-9));
            const long count = last - first + 1;
            const long bestCount = bestLast - bestFirst + 1;
            if (best == 0 || std::abs(count - desired) < std::abs(bestCount - desired)) {
                best = step;
                bestFirst = first;
                bestLast = last;
            }
        }
    }
    std::vector<double> marks;
    for (long k = bestFirst; k <= bestLast; ++k) {
        const double value = double(k) * best;
        // Rounded to the step's own precision, so 3 x 0.1 reads 0.3.
        const double digits = std::pow(10.0, std::max(0.0, -std::floor(std::log10(best)) + 1));
        // A step of 0.1 or 0.5 makes `digits` 100 and a step of 20 makes it 1, so rounding clears
        // the multiplication's error without moving the mark.
        marks.push_back(std::round(value * digits) / digits);
    }
    return marks;
}

QString areaChartAccessibleName(const std::vector<TWChartSeries>& series) {
    QStringList names;
    for (const auto& s : series) names << s.name;
    return names.join(QStringLiteral(" and ")) + QStringLiteral(" over time");
}

TWColor areaSeriesColor(const std::vector<TWChartSeries>& series, std::size_t index, const TWPalette& palette) {
    // An index past the end is allowed and gets a default colour.
    if (index < series.size() && series[index].color) return *series[index].color;
    return index == 0 ? palette.brand : palette.foreground.opacity(palette.foreground.alpha * 0.42);
}

double areaFillOpacity(std::size_t index) { return index == 0 ? 0.24 : 0.10; }

double areaLineWidth(std::size_t index) { return index == 0 ? 2.0 : 1.5; }

// Both ranges must have a length other than zero. Nothing is clamped, so a value outside its range
// lands outside the plot. For a y range of 0 to 46 and a plot from 7 to 182, the value 23 lands at
// 182 - 87.5 = 94.5.
QPointF chartPoint(double x, double y, const TWChartScale& scale, const QRectF& plot) {
    const double fx = (x - scale.x.lower) / (scale.x.upper - scale.x.lower);
    const double fy = (y - scale.y.lower) / (scale.y.upper - scale.y.lower);
    return {plot.left() + fx * plot.width(), plot.bottom() - fy * plot.height()};
}

// No points give an empty path, and a single point gives a move without a segment.
QPainterPath chartLine(std::span<const QPointF> points, const TWChartScale& scale, const QRectF& plot) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF p = chartPoint(points[i].x(), points[i].y(), scale, plot);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

QPainterPath chartArea(std::span<const QPointF> points, double floor, const TWChartScale& scale, const QRectF& plot) {
    QPainterPath path;
    if (points.empty()) return path;
    // Starts on the floor under the first point and comes back to it under the last, so the
    // closing edge runs along the floor.
    path.moveTo(chartPoint(points.front().x(), floor, scale, plot));
    for (const QPointF& point : points) path.lineTo(chartPoint(point.x(), point.y(), scale, plot));
    path.lineTo(chartPoint(points.back().x(), floor, scale, plot));
    path.closeSubpath();
    return path;
}

// A series by position is the series of points (i, values[i]).
namespace {
std::vector<QPointF> byPosition(std::span<const double> values) {
    std::vector<QPointF> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) points.emplace_back(double(i), values[i]);
    return points;
}
} // namespace

QPainterPath chartLine(std::span<const double> values, const TWChartScale& scale, const QRectF& plot) {
    // The temporary vector lives until the end of this full expression, so the span over it stays
    // valid during the call.
    return chartLine(std::span<const QPointF>(byPosition(values)), scale, plot);
}

QPainterPath chartArea(std::span<const double> values, double floor, const TWChartScale& scale, const QRectF& plot) {
    return chartArea(std::span<const QPointF>(byPosition(values)), floor, scale, plot);
}

} // namespace tw
