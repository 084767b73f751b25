#pragma once

// The geometry of the kit's two charts, apart from any drawing: value and position ranges, the value
// marks, which position labels are shown, series colours and strokes, and the paths of lines and filled
// areas in a plot rectangle. Every mark is joined to the next by a straight segment.

#include "kit/tw_palette.hpp"

#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace tw {

struct TWChartRange {
    double lower = 0;
    double upper = 1;
    bool operator==(const TWChartRange&) const = default;
};

struct TWChartScale {
    TWChartRange x;
    TWChartRange y;
    bool operator==(const TWChartScale&) const = default;
};

// One series of an area chart; its name is its identity, so names within one chart differ. Without a
// colour of its own the chart chooses one.
struct TWChartSeries {
    QString name;
    std::vector<double> values;
    std::optional<TWColor> color;

    TWChartSeries(QString name, std::vector<double> values, std::optional<TWColor> color = std::nullopt)
        : name(std::move(name)), values(std::move(values)), color(color) {}
    const QString& id() const { return name; }
    bool operator==(const TWChartSeries&) const = default;
};

// Sparkline: x over the positions (at least 0...1), y over the values padded by 8 % of their spread
// (at least of 1); no values: 0...1 padded.
TWChartScale sparklineScale(std::span<const double> values);

// Area chart: x over the longest series' positions (at least 0...1); y from 0 to 1.15 x the largest value
// (1.15 without values).
TWChartScale areaChartScale(const std::vector<TWChartSeries>& series);
// At most six position labels: every s-th, s = max(1, ceil(count / 6)).
int areaChartLabelStep(qsizetype labelCount);
std::vector<int> areaChartLabelPositions(qsizetype labelCount);
// The value marks of a range: multiples of a step of 1, 2 or 5 x 10^n, the step whose count of marks
// within the range is nearest to `desired` (the larger step on a tie). None for a range that is not a
// finite, non-empty interval.
std::vector<double> chartValueMarks(TWChartRange range, int desired = 4);
// The chart's spoken summary: the series' names joined with " and ", then " over time".
QString areaChartAccessibleName(const std::vector<TWChartSeries>& series);

// Series k's colour: its own, else the brand for the first and the foreground at 0.42 for the others.
TWColor areaSeriesColor(const std::vector<TWChartSeries>& series, std::size_t index, const TWPalette& palette);
// Opacity at the top of series k's fill, and its line width.
double areaFillOpacity(std::size_t index);
double areaLineWidth(std::size_t index);
constexpr double sparklineFillOpacity = 0.18;
constexpr double sparklineLineWidth = 1.5;

// A chart point in a plot rectangle (y grows upwards in chart values, downwards on screen).
QPointF chartPoint(double x, double y, const TWChartScale& scale, const QRectF& plot);
// The line through values[i] at x = i.
QPainterPath chartLine(std::span<const double> values, const TWChartScale& scale, const QRectF& plot);
// The area between the line and the value `floor`.
QPainterPath chartArea(std::span<const double> values, double floor, const TWChartScale& scale, const QRectF& plot);
// The same for points given in chart values (x, y), in their order: a series over time or any other x that
// is not its position.
QPainterPath chartLine(std::span<const QPointF> points, const TWChartScale& scale, const QRectF& plot);
QPainterPath chartArea(std::span<const QPointF> points, double floor, const TWChartScale& scale, const QRectF& plot);

} // namespace tw
