/*
 * Draws used memory over time on a fixed scale of 0 to 100. showHistory turns the history in live_
 * into points, a time range and minute marks, then asks the plot to repaint. While painting, the
 * plot calls back into the chart for these and for marks(), which measures the labels and derives
 * the plot rectangle from the plot widget's current size. The compressed-memory text is separate
 * and follows snapshots, not the history.
 */
#include "live/metrics/memory_chart_view.hpp"

#include "dashboard/tw_chart_geometry.hpp"
#include "kit/tw_display.hpp"
#include "live/live_page_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#ifndef Q_MOC_RUN
#include "common/date_text.hpp"
#include "live/metric_tiles.hpp"
#endif

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pv {

// The plot: grid, axis lines and labels, and the used-memory area with its line. It holds nothing of its
// own; the chart gives it the points and the marks.
class MemoryChartPlot : public QWidget {
public:
    // The chart is borrowed, not owned, and has to outlive the plot; here it is also the plot's
    // parent.
    explicit MemoryChartPlot(const MemoryChartView* chart, QWidget* parent) : QWidget(parent), chart_(chart) {
        setFixedHeight(MemoryChartView::chartHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(live_texts::memoryChartLabel);
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const MemoryChartView* chart_;
};

namespace {

// The axes' tick marks stand out of the plot by `tickLength`; labels start `labelGap` from the axis line.
constexpr double tickLength = 3;
// This must stay larger than tickLength, or the ticks would touch the labels. marks() reserves
// room with the same gap that paintEvent draws with.
constexpr double labelGap = 5;

QLabel* secondaryLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, PulseTheme::secondaryInk.toQColor());
    label->setPalette(palette);
    return label;
}

// The vertical range does not adapt to the data, so equal heights mean equal percentages at any
// time.
tw::TWChartScale scaleOf(std::pair<double, double> xRange) {
    return {{xRange.first, xRange.second}, {0, 100}};
}

} // namespace

void MemoryChartPlot::paintEvent(QPaintEvent*) {
    // The marks are computed on each paint because the plot rectangle depends on the widget's size
    // at that moment.
    const MemoryChartMarks m = chart_->marks();
    const QRectF plot = m.plot;
    // A widget too small for its labels yields an empty plot, and nothing is drawn.
    if (plot.width() <= 0 || plot.height() <= 0) return;
    const tw::TWChartScale scale = scaleOf(chart_->xRange());
    const QFont font = TextStyles::caption();
    const QFontMetricsF metrics(font);
    QPainter painter(this);
    painter.setFont(font);

    // Grid and axis lines as one-pixel rectangles on whole pixels: sharp, and the cheapest thing the raster
    // engine draws (a stroked line, even without antialiasing, goes through its general stroker).
    const QColor lineColor = PulseTheme::divider.toQColor();
    // Only the y of the result is used, so any x in range would do; column does the same with a
    // percentage of 0.
    const auto row = [&](double percent) {
        return static_cast<int>(std::lround(tw::chartPoint(scale.x.lower, percent, scale, plot).y()));
    };
    const auto column = [&](double seconds) {
        return static_cast<int>(std::lround(tw::chartPoint(seconds, 0, scale, plot).x()));
    };
    const int left = static_cast<int>(std::lround(plot.left())), right = static_cast<int>(std::lround(plot.right()));
    const int top = static_cast<int>(std::lround(plot.top())), bottom = static_cast<int>(std::lround(plot.bottom()));
    const int tick = static_cast<int>(tickLength);
    // The line runs past the right axis to form the tick. With left 0, right 400 and a tick of 3
    // it is 404 wide and covers pixels 0 to 403.
    for (const MemoryChartMarks::Mark& mark : m.percents)
        painter.fillRect(QRect(left, row(mark.value), right + tick - left + 1, 1), lineColor);
    for (const MemoryChartMarks::Mark& mark : m.minutes)
        painter.fillRect(QRect(column(mark.value), top, 1, bottom + tick - top + 1), lineColor);
    painter.fillRect(QRect(left, top, 1, bottom + tick - top + 1), lineColor);
    painter.fillRect(QRect(right, top, 1, bottom - top + 1), lineColor);

    // The area first, the line over it, kept to the plot.
    const auto& points = chart_->points();
    // Without points the grid, axes and labels are still drawn.
    if (!points.isEmpty()) {
        // Saving and restoring keeps the clip and the antialiasing away from the labels, which lie
        // outside the plot.
        painter.save();
        // The two extra pixels leave room for the thick line and its round caps at 0, at 100 and
        // at both ends.
        painter.setClipRect(plot.adjusted(-2, -2, 2, 2));
        // The span only refers to the chart's list, so the list must not change while it is in
        // use.
        const std::span<const QPointF> values(points.constData(), static_cast<std::size_t>(points.size()));
        // The fill's only slanted edge lies under the line, so it needs no antialiasing of its own.
        painter.fillPath(tw::chartArea(values, 0, scale, plot), PulseTheme::action.opacity(0.1).toQColor());
        painter.setRenderHint(QPainter::Antialiasing);
        QPen stroke(PulseTheme::action.toQColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(tw::chartLine(values, scale, plot), stroke);
        painter.restore();
    }

    // Percentages beside the trailing axis, times under their minute, each kept inside the plot's widget.
    painter.setPen(PulseTheme::secondaryInk.toQColor());
    for (const MemoryChartMarks::Mark& mark : m.percents) {
        // The label is centred on its line, then kept inside the widget. The inner max matters
        // because std::clamp is undefined when its upper bound is below its lower one.
        const double y = std::clamp(row(mark.value) - metrics.height() / 2, 0.0, std::max(0.0, height() - metrics.height()));
        painter.drawText(QRectF(right + labelGap, y, width() - right - labelGap, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, mark.label);
    }
    for (const MemoryChartMarks::Mark& mark : m.minutes) {
        const double w = metrics.horizontalAdvance(mark.label);
        // A 30 pixel label for a minute at column 0 would start at -15 and is moved to 0.
        const double x = std::clamp(column(mark.value) - w / 2, 0.0, std::max(0.0, width() - w));
        // The extra pixel of width leaves room for rounding of a fractional text width.
        painter.drawText(QRectF(x, bottom + labelGap, w + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, mark.label);
    }
}

MemoryChartView::MemoryChartView(LiveViewModel& live, QWidget* parent) : QWidget(parent), live_(live) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    title_ = new tw::TWDisplay(live_texts::memoryChartTitle, std::nullopt, 17, this);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    compressed_ = secondaryLabel(this, TextStyles::body());
    header->addWidget(compressed_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    plot_ = new MemoryChartPlot(this, this);
    column->addWidget(plot_);

    auto* note = secondaryLabel(this, TextStyles::caption());
    note->setWordWrap(true);
    note->setText(live_texts::memoryChartNote);
    column->addWidget(note);

    connect(&live_, &LiveViewModel::memoryHistoryChanged, this, &MemoryChartView::showHistory);
    connect(&live_, &LiveViewModel::snapshotChanged, this, &MemoryChartView::showCompressed);
    // Both labels and the plot exist by now, as these calls use them to write the starting state.
    showHistory();
    showCompressed();
}

QWidget* MemoryChartView::chartView() const {
    return plot_;
}

void MemoryChartView::setCompact(bool compact) {
    // The new height is picked up by marks() on the repaint that follows the resize, so no other
    // state needs changing.
    plot_->setFixedHeight(compact ? compactChartHeight : chartHeight);
}

QString MemoryChartView::compressedText() const {
    // isVisibleTo asks whether the label would show if the chart did, so the text is reported even
    // while the chart itself is hidden.
    return compressed_->isVisibleTo(this) ? compressed_->text() : QString();
}

void MemoryChartView::showCompressed() {
    const std::optional<std::string> text = MetricTiles::compressedText(live_.state().snapshot);
    compressed_->setText(text ? QString::fromStdString(*text) : QString());
    compressed_->setVisible(text.has_value());
}

MemoryChartMarks MemoryChartView::marks() const {
    const QFontMetricsF metrics(TextStyles::caption());
    MemoryChartMarks out;
    double widest = 0;
    // The line at 100 appears only if the step divides 100; a step of 25 would give 0, 25, 50, 75
    // and 100.
    for (int percent = 0; percent <= 100; percent += percentStep) {
        out.percents.push_back({double(percent), QString::number(percent)});
        widest = std::max(widest, metrics.horizontalAdvance(out.percents.back().label));
    }
    out.minutes = minutes_;
    // The percentages on the trailing side, the times below; half a label's height above the top mark so
    // "100" is not cut.
    const double top = std::ceil(metrics.height() / 2);
    const double trailing = std::ceil(widest + labelGap);
    const double below = std::ceil(metrics.height() + labelGap);
    // With labels 14 high and at most 20 wide, a 400 by 200 widget keeps 7 above, 25 at the side
    // and 19 below, so the plot is 374 by 174 starting at y 7.
    out.plot = QRectF(0, top, std::max(0.0, plot_->width() - trailing - 1), std::max(0.0, plot_->height() - top - below));
    return out;
}

void MemoryChartView::showHistory() {
    const std::vector<MemoryPoint>& history = live_.state().memoryHistory;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(history.size()));
    // Multiplying by 100 puts the value on the percentage scale: 0.42 is drawn at 42.
    for (const MemoryPoint& point : history) points.append(QPointF(point.date.unixSeconds(), point.used * 100));
    points_ = std::move(points);

    // The first and last entries are taken as the oldest and newest, so the history must be in
    // time order. An empty one starts from the 300 seconds before now.
    double to = history.empty() ? live_.now().unixSeconds() : history.back().date.unixSeconds();
    double from = history.empty() ? to - 300 : history.front().date.unixSeconds();
    // Casting a non-finite value to an integer in labelMinutes would be undefined, so such a range
    // falls back to zero.
    if (!std::isfinite(from) || !std::isfinite(to)) from = to = 0;
    // A short range grows backwards, which keeps the newest point at the trailing edge. A single
    // point, where from equals to, also gets a range this way.
    if (to - from < minimumSpanSeconds) from = to - minimumSpanSeconds;
    xRange_ = {from, to};
    labelMinutes(from, to);
    plot_->update();
}

void MemoryChartView::labelMinutes(double from, double to) {
    std::vector<long long> minutes;
    // Rounding up finds the first whole minute inside the range: from 130 to 310 gives minutes 3,
    // 4 and 5, at 180, 240 and 300 seconds.
    for (long long minute = static_cast<long long>(std::ceil(from / 60)); minute * 60.0 <= to; ++minute)
        minutes.push_back(minute);
    // This form of std::equal also compares the lengths. Exact comparison of doubles works because
    // both sides are the same whole minute times 60.
    const bool same = std::equal(minutes.begin(), minutes.end(), minutes_.begin(), minutes_.end(),
                                 [](long long minute, const MemoryChartMarks::Mark& mark) { return minute * 60.0 == mark.value; });
    // Labels are formatted again only when the set of minutes changes, so a changed locale shows
    // no earlier than that.
    if (same) return;
    const std::string locale = date_text::currentTimeLocale();
    minutes_.clear();
    for (const long long minute : minutes) {
        const Date date = Date::fromUnix(static_cast<double>(minute) * 60);
        const std::string text = date_text::format(date, date_text::Style::none, date_text::Style::shortStyle, locale);
        minutes_.push_back({static_cast<double>(minute) * 60, QString::fromStdString(text)});
    }
}

} // namespace pv
