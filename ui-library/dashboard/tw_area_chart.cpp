/*
 * Draws series of values as overlapping areas with lines, value marks and position labels, and
 * sets a legend below. The chart widget holds the series and labels; the plot and the legend
 * entries keep a plain pointer back to it and read them when they measure or paint, so they must
 * live inside it. On a paint, marks() first measures the labels to find the plot rectangle, and
 * the painting then maps values into that rectangle through the chart's scale. Colours and fonts
 * come from the palette at each use and are not stored.
 */
#include "dashboard/tw_area_chart.hpp"

#include "dashboard/tw_compact_number.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tw {

namespace {

// Used both to measure the labels in marks() and to draw them in paintEvent(); two different sizes
// would break the room kept for them.
constexpr double axisFontSize = 11;
constexpr double labelGap = 6;

// One legend entry: a 7 x 7 dot in the series' colour, 6 px, the name.
class LegendEntry : public QWidget {
public:
    // `index` must be a valid position in the chart's series, as name() reads it unchecked; the
    // chart's constructor makes one entry for each series.
    LegendEntry(const TWAreaChart* chart, std::size_t index, QWidget* parent)
        : QWidget(parent), chart_(chart), index_(index) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Rounded up so a fractional text width is not cut: a name 30.4 px wide gives 43.4 and so
        // 44. The 13 in paintEvent() is the same 7 + 6.
        return {static_cast<int>(std::ceil(7 + 6 + metrics.horizontalAdvance(name()))),
                static_cast<int>(std::ceil(std::max(7.0, metrics.height())))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const TWPalette palette = paletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(areaSeriesColor(chart_->series(), index_, palette).toQColor());
        painter.drawEllipse(QRectF(0, height() / 2.0 - 3.5, 7, 7));
        painter.setFont(font());
        painter.setPen(palette.mutedForeground.toQColor());
        painter.drawText(QRectF(13, 0, width() - 13, height()), Qt::AlignVCenter | Qt::AlignLeft, name());
    }

private:
    // Hides QWidget's own font(), so sizeHint() and paintEvent() use this one font and the
    // measured width fits the drawn name.
    QFont font() const { return kitFont(paletteOf(this).sansFont, 12); }
    const QString& name() const { return chart_->series()[index_].name; }

    const TWAreaChart* chart_;
    std::size_t index_;
};

} // namespace

TWAreaChart::TWAreaChart(std::vector<TWChartSeries> series, QStringList labels, double height, QWidget* parent)
    : QWidget(parent), series_(std::move(series)), labels_(std::move(labels)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(legendSpacing);
    // The plot's constructor reads series() for its accessible name, so series_ has to be filled
    // before this; the initialiser list has done that.
    plot_ = new TWAreaChartPlot(this, height, this);
    layout->addWidget(plot_);
    legend_ = new QWidget(this);
    auto* row = new QHBoxLayout(legend_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    for (std::size_t k = 0; k < series_.size(); ++k) row->addWidget(new LegendEntry(this, k, legend_), 0, Qt::AlignVCenter);
    row->addStretch(1);
    twAccessibleHidden(legend_);
    layout->addWidget(legend_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QWidget* TWAreaChart::plot() const { return plot_; }

TWAreaChartPlot::TWAreaChartPlot(const TWAreaChart* chart, double height, QWidget* parent)
    : QWidget(parent), chart_(chart) {
    setFixedHeight(static_cast<int>(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    twAccessibleElement(this, areaChartAccessibleName(chart->series()), QAccessible::Chart);
}

// Measured with the widget's present palette and size, so a result no longer fits once either
// changes; paintEvent() asks for a new one each time.
TWAreaChartMarks TWAreaChartPlot::marks(const QString& locale) const {
    const TWPalette palette = paletteOf(this);
    const QFontMetricsF metrics(kitFont(palette.monoFont, axisFontSize));
    const TWChartScale scale = chart_->scale();
    TWAreaChartMarks out;
    double gutter = 0;
    bool first = true;
    for (const double value : chartValueMarks(scale.y)) {
        // The marks come in rising order, so the one left solid is the lowest, which is the zero
        // line on this chart's scale.
        TWAreaChartMarks::ValueMark mark{value, compactNumber(value, locale), !first};
        // A mark whose number could not be formatted keeps its grid line but takes no part in the
        // gutter's width.
        if (mark.label) gutter = std::max(gutter, metrics.horizontalAdvance(*mark.label));
        out.values.push_back(std::move(mark));
        first = false;
    }
    const QStringList& labels = chart_->labels();
    for (const int position : areaChartLabelPositions(labels.size())) out.positions.emplace_back(position, labels[position]);
    // Room for the value labels on the leading side, half a label above the top mark, the position labels
    // below, and half the widest position label on the trailing side.
    double trailing = 0;
    for (const auto& [position, text] : out.positions) trailing = std::max(trailing, metrics.horizontalAdvance(text) / 2);
    const double left = gutter > 0 ? gutter + labelGap : 0;
    const double bottom = out.positions.empty() ? 0 : metrics.height() + 4;
    // With a line height of 14, a 28 px gutter and a widest position label of 30, a 400 x 200
    // widget gets left 34, top 7, width 400 - 34 - 15 = 351 and height 200 - 7 - 18 = 175. The 4
    // px in `bottom` is the gap paintEvent() leaves above the position labels.
    out.plot = QRectF(left, std::ceil(metrics.height() / 2), width() - left - trailing,
                      height() - std::ceil(metrics.height() / 2) - bottom);
    return out;
}

void TWAreaChartPlot::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    const TWAreaChartMarks m = marks(userNumberLocale());
    const TWChartScale scale = chart_->scale();
    const QRectF plot = m.plot;
    // chartPoint() divides by the length of the value range, so an empty one must stop here: a
    // largest value of 0 gives 0 to 0. The negated comparison also stops a range that is not a
    // number.
    if (plot.width() <= 0 || plot.height() <= 0 || !(scale.y.upper > scale.y.lower)) return;
    const QFont axisFont = kitFont(palette.monoFont, axisFontSize);
    const QFontMetricsF metrics(axisFont);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(axisFont);

    // Grid and value labels.
    for (const auto& mark : m.values) {
        // The half pixel centres the 1 px line on a pixel row: 100.3 becomes 100.5 and fills row
        // 100, where a whole number would smear it over two rows.
        const double y = std::round(chartPoint(0, mark.value, scale, plot).y()) + 0.5;
        QPen grid(palette.border.toQColor(), 1);
        // Dash lengths count in pen widths, so a wider pen would stretch the pattern too.
        if (mark.dashed) grid.setDashPattern({3, 4});
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (!mark.label) continue;
        painter.setPen(palette.mutedForeground.toQColor());
        painter.drawText(QRectF(0, y - metrics.height() / 2, plot.left() - labelGap, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, *mark.label);
    }

    // Areas first, lines over them; each series in order.
    const auto& series = chart_->series();
    // The 2 px margin keeps strokes that run along the plot's edge whole, while anything further
    // out is cut, such as values below zero.
    painter.setClipRect(QRectF(plot).adjusted(-2, -2, 2, 2));
    for (std::size_t k = 0; k < series.size(); ++k) {
        const TWColor c = areaSeriesColor(series, k, palette);
        // The gradient spans the plot and not the single area, so a series that stays low shows
        // only the fainter part of its fill.
        QLinearGradient fill(plot.topLeft(), plot.bottomLeft());
        // Multiplied by the colour's own alpha, so a translucent colour stays so: 0.5 in the first
        // series gives 0.12.
        fill.setColorAt(0, c.opacity(c.alpha * areaFillOpacity(k)).toQColor());
        fill.setColorAt(1, c.opacity(0).toQColor());
        painter.fillPath(chartArea(series[k].values, 0, scale, plot), fill);
    }
    for (std::size_t k = 0; k < series.size(); ++k) {
        QPen pen(areaSeriesColor(series, k, palette).toQColor(), areaLineWidth(k));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chartLine(series[k].values, scale, plot));
    }
    // The position labels lie below the clipped rectangle and would vanish with clipping on.
    painter.setClipping(false);

    // Position labels, anchored at their top under their position, kept inside the widget.
    painter.setPen(palette.mutedForeground.toQColor());
    for (const auto& [position, text] : m.positions) {
        const double w = metrics.horizontalAdvance(text);
        double x = chartPoint(position, 0, scale, plot).x() - w / 2;
        // A 40 px label centred at x = 10 would start at -10 and is moved to 0. The inner max
        // covers a label wider than the widget, since std::clamp needs an upper bound not below
        // the lower one.
        x = std::clamp(x, 0.0, std::max(0.0, width() - w));
        painter.drawText(QRectF(x, plot.bottom() + 4, w + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

} // namespace tw
