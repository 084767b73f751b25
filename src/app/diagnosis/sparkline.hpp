#pragma once

// The report's compact processor chart: the machine's processor use over the recording as a coral line over
// a faint coral area, filling the size it is given, with no axes, grid or text. A series that stays below
// one core is drawn against a full scale of one core; the largest value of a busier series sits 12 % of the
// height below the top, and 0 on the bottom edge.

#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <vector>

namespace pv {

class Sparkline : public QWidget {
public:
    static constexpr double lineWidth = 3;
    static constexpr double areaOpacity = 0.12;
    static constexpr int defaultHeight = 82;

    explicit Sparkline(std::vector<double> values, QWidget* parent = nullptr);

    const std::vector<double>& values() const { return values_; }

    // The chart's points in a `width` x `height` box, y growing downwards: x = i * w / (n - 1) (0 for a single
    // value), y = (1 - 0.88 * v / scale) * h with scale the larger of 1 and the largest value.
    static std::vector<QPointF> points(const std::vector<double>& values, double width, double height);
    // The line through the points, and the area under it closed along the bottom edge; both empty without
    // values.
    static QPainterPath linePath(const std::vector<QPointF>& points);
    static QPainterPath areaPath(const std::vector<QPointF>& points, double height);

    QSize sizeHint() const override { return {200, defaultHeight}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
};

} // namespace pv
