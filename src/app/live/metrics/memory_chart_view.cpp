#include "live/metrics/memory_chart_view.hpp"

#include "kit/tw_display.hpp"
#include "live/live_page_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#ifndef Q_MOC_RUN
#include "common/date_text.hpp"
#include "live/metric_tiles.hpp"
#endif

#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtCharts/QChart>

#include <cmath>

namespace pv {
namespace {

QLabel* secondaryLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, PulseTheme::secondaryInk.toQColor());
    label->setPalette(palette);
    return label;
}

void styleAxis(QAbstractAxis* axis) {
    axis->setLabelsFont(TextStyles::caption());
    axis->setLabelsColor(PulseTheme::secondaryInk.toQColor());
    axis->setGridLineColor(PulseTheme::divider.toQColor());
    axis->setLinePenColor(PulseTheme::divider.toQColor());
    axis->setTitleVisible(false);
}

} // namespace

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

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);

    // The fill and the line are two series over the same points: an area's own outline would also trace
    // its base and sides.
    areaTop_ = new QLineSeries(this);
    area_ = new QAreaSeries(areaTop_);
    area_->setName(live_texts::memoryChartUsedLabel);
    area_->setPen(Qt::NoPen);
    area_->setBrush(PulseTheme::action.opacity(0.1).toQColor());
    line_ = new QLineSeries;
    line_->setName(live_texts::memoryChartUsedLabel);
    QPen stroke(PulseTheme::action.toQColor(), 2);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);
    line_->setPen(stroke);
    chart->addSeries(area_);
    chart->addSeries(line_);

    xAxis_ = new QCategoryAxis;
    xAxis_->setTitleText(live_texts::memoryChartTimeLabel);
    xAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    styleAxis(xAxis_);
    yAxis_ = new QValueAxis;
    yAxis_->setTitleText(live_texts::memoryChartUsedLabel);
    yAxis_->setRange(0, 100);
    yAxis_->setTickCount(5);
    yAxis_->setLabelFormat(QStringLiteral("%.0f"));
    styleAxis(yAxis_);
    chart->addAxis(xAxis_, Qt::AlignBottom);
    chart->addAxis(yAxis_, Qt::AlignRight);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(area_), static_cast<QAbstractSeries*>(line_)}) {
        series->attachAxis(xAxis_);
        series->attachAxis(yAxis_);
    }

    chartView_ = new QChartView(chart, this);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setFixedHeight(chartHeight);
    chartView_->setFrameShape(QFrame::NoFrame);
    chartView_->setStyleSheet(QStringLiteral("background: transparent"));
    chartView_->setAccessibleName(live_texts::memoryChartLabel);
    column->addWidget(chartView_);

    auto* note = secondaryLabel(this, TextStyles::caption());
    note->setWordWrap(true);
    note->setText(live_texts::memoryChartNote);
    column->addWidget(note);

    connect(&live_, &LiveViewModel::memoryHistoryChanged, this, &MemoryChartView::showHistory);
    connect(&live_, &LiveViewModel::snapshotChanged, this, &MemoryChartView::showCompressed);
    showHistory();
    showCompressed();
}

QString MemoryChartView::compressedText() const {
    return compressed_->isVisibleTo(this) ? compressed_->text() : QString();
}

void MemoryChartView::showCompressed() {
    const std::optional<std::string> text = MetricTiles::compressedText(live_.state().snapshot);
    compressed_->setText(text ? QString::fromStdString(*text) : QString());
    compressed_->setVisible(text.has_value());
}

void MemoryChartView::showHistory() {
    const std::vector<MemoryPoint>& history = live_.state().memoryHistory;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(history.size()));
    for (const MemoryPoint& point : history) points.append(QPointF(point.date.unixSeconds(), point.used * 100));
    // One replacement per pass: the chart lays itself out once, not once per point.
    areaTop_->replace(points);
    line_->replace(points);

    double to = history.empty() ? live_.now().unixSeconds() : history.back().date.unixSeconds();
    double from = history.empty() ? to - 300 : history.front().date.unixSeconds();
    if (!std::isfinite(from) || !std::isfinite(to)) from = to = 0;
    if (to - from < minimumSpanSeconds) from = to - minimumSpanSeconds;
    xAxis_->setStartValue(from);
    xAxis_->setRange(from, to);
    labelMinutes(from, to);
}

void MemoryChartView::labelMinutes(double from, double to) {
    std::vector<long long> minutes;
    for (long long minute = static_cast<long long>(std::ceil(from / 60)); minute * 60.0 <= to; ++minute)
        minutes.push_back(minute);
    if (minutes == labelledMinutes_) return;
    for (const QString& label : xAxis_->categoriesLabels()) xAxis_->remove(label);
    const std::string locale = date_text::currentTimeLocale();
    for (const long long minute : minutes) {
        const Date date = Date::fromUnix(static_cast<double>(minute) * 60);
        const std::string text =
            date_text::format(date, date_text::Style::none, date_text::Style::shortStyle, locale);
        xAxis_->append(QString::fromStdString(text), static_cast<double>(minute) * 60);
    }
    labelledMinutes_ = std::move(minutes);
}

} // namespace pv
