#pragma once

// A bare trend line with a soft fill under it: no axes, no legend, and nothing for assistive technology
// (the figure it sits under says what it shows). Its colour is the brand unless one is given.

#include "dashboard/tw_chart_geometry.hpp"

#include <QWidget>

namespace tw {

class TWSparkline : public QWidget {
public:
    TWSparkline(std::vector<double> values, std::optional<TWColor> color, double height, QWidget* parent = nullptr);

    const std::vector<double>& values() const { return values_; }
    TWChartScale scale() const { return sparklineScale(values_); }
    TWColor lineColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
    std::optional<TWColor> color_;
};

} // namespace tw
