#pragma once

// The Memory page's chart: used RAM as a percentage of physical memory over the model's memory history
// (the last five minutes of passes), with the compressed-memory figure beside the title where the kernel
// keeps a compressed store, and a note on what the estimate leaves out. The y axis always spans 0...100,
// marked every 25 on the trailing side; the x axis spans the dates present, labelled at whole minutes. An
// empty history draws the axes and nothing else. The plot is painted with the kit's chart geometry.

#include "live/model/live_view_model.hpp"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QLabel;

namespace tw {
class TWDisplay;
}

namespace pv {

class MemoryChartPlot;

// What the plot draws at one size: the percentage marks, the whole minutes of the x axis, each with its
// label, and the rectangle the series is placed in.
struct MemoryChartMarks {
    struct Mark {
        double value = 0;
        QString label;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> percents;
    std::vector<Mark> minutes;
    QRectF plot;
};

class MemoryChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 110;
    // On a short page (a 1366x768 screen) the plot gives the table below it room for more rows.
    static constexpr int compactChartHeight = 76;
    // The shortest span the x axis shows, so one or two passes do not fill the width.
    static constexpr double minimumSpanSeconds = 60;
    static constexpr int percentStep = 25;

    explicit MemoryChartView(LiveViewModel& live, QWidget* parent = nullptr);

    // The compressed-memory line; empty while it is hidden (no snapshot yet, or no compressed store).
    QString compressedText() const;
    QWidget* chartView() const;
    // The plotted points: x in seconds since 1970, y in percent.
    const QList<QPointF>& points() const { return points_; }
    // The x axis's span in seconds since 1970; the y axis's is always 0...100.
    std::pair<double, double> xRange() const { return xRange_; }
    // The marks at the plot's present size.
    MemoryChartMarks marks() const;

    // Re-reads the memory history into the chart (the model's memoryHistoryChanged does it).
    void showHistory();
    // The plot at its compact height, or at its full one.
    void setCompact(bool compact);

private:
    void showCompressed();
    void labelMinutes(double from, double to);

    LiveViewModel& live_;
    tw::TWDisplay* title_ = nullptr;
    QLabel* compressed_ = nullptr;
    MemoryChartPlot* plot_ = nullptr;
    QList<QPointF> points_;
    std::pair<double, double> xRange_{0, minimumSpanSeconds};
    // The whole minutes on the x axis with their labels, formatted again only when the minutes change.
    std::vector<MemoryChartMarks::Mark> minutes_;
};

} // namespace pv
