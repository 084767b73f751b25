#pragma once

// The Memory page's chart: used RAM as a percentage of physical memory over the model's memory history
// (the last five minutes of passes), with the compressed-memory figure beside the title where the kernel
// keeps a compressed store, and a note on what the estimate leaves out. The y axis always spans 0...100; the x axis spans the dates present, labelled at
// whole minutes. An empty history draws the axes and nothing else.

#include "live/model/live_view_model.hpp"

#include <QWidget>

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <vector>

class QLabel;

namespace tw {
class TWDisplay;
}

namespace pv {

class MemoryChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 110;
    // The shortest span the x axis shows, so one or two passes do not fill the width.
    static constexpr double minimumSpanSeconds = 60;

    explicit MemoryChartView(LiveViewModel& live, QWidget* parent = nullptr);

    // The compressed-memory figure; empty while it is hidden (no snapshot yet, or no compressed store).
    QString compressedText() const;
    QChartView* chartView() const { return chartView_; }
    // The plotted points: x in seconds since 1970, y in percent.
    QList<QPointF> points() const { return line_->points(); }
    QValueAxis* yAxis() const { return yAxis_; }
    QCategoryAxis* xAxis() const { return xAxis_; }
    // The x axis's span in seconds since 1970.
    std::pair<double, double> xRange() const { return {xAxis_->min(), xAxis_->max()}; }

    // Re-reads the memory history into the chart (the model's memoryHistoryChanged does it).
    void showHistory();

private:
    void showCompressed();
    void labelMinutes(double from, double to);

    LiveViewModel& live_;
    tw::TWDisplay* title_ = nullptr;
    QLabel* compressed_ = nullptr;
    QChartView* chartView_ = nullptr;
    QLineSeries* line_ = nullptr;
    QLineSeries* areaTop_ = nullptr;
    QAreaSeries* area_ = nullptr;
    QCategoryAxis* xAxis_ = nullptr;
    QValueAxis* yAxis_ = nullptr;
    // The whole minutes now labelled on the x axis, so labels are rebuilt only when they change.
    std::vector<long long> labelledMinutes_;
};

} // namespace pv
