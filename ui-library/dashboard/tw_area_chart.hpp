#pragma once

// Several series as filled areas with a line on top of each, overlapping from zero (not stacked), with
// value marks on the leading side (the first grid line solid, the others dashed, labels in compact
// notation), position labels along the bottom and a legend of the series' names underneath. The chart
// speaks one summary ("CPU and Memory over time"); the legend is not exposed.

#include "dashboard/tw_chart_geometry.hpp"

#include <QStringList>
#include <QWidget>

namespace tw {

class TWAreaChartPlot;

class TWAreaChart : public QWidget {
public:
    TWAreaChart(std::vector<TWChartSeries> series, QStringList labels, double height, QWidget* parent = nullptr);

    const std::vector<TWChartSeries>& series() const { return series_; }
    const QStringList& labels() const { return labels_; }
    TWChartScale scale() const { return areaChartScale(series_); }
    QWidget* plot() const;
    QWidget* legend() const { return legend_; }

    static constexpr int legendSpacing = 14;

private:
    std::vector<TWChartSeries> series_;
    QStringList labels_;
    TWAreaChartPlot* plot_;
    QWidget* legend_;
};

// What the plot draws, for one palette and size: the value marks with their labels, the shown position
// labels, and the plot rectangle the marks are placed in.
struct TWAreaChartMarks {
    struct ValueMark {
        double value = 0;
        std::optional<QString> label;
        bool dashed = false;
    };
    std::vector<ValueMark> values;
    std::vector<std::pair<int, QString>> positions;
    QRectF plot;
};

class TWAreaChartPlot : public QWidget {
public:
    TWAreaChartPlot(const TWAreaChart* chart, double height, QWidget* parent);
    TWAreaChartMarks marks(const QString& locale) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TWAreaChart* chart_;
};

} // namespace tw
