#pragma once

// One metric tile: its label (title, value and detail stacked at the leading edge) inside the metric
// button, which washes it in mint under the pointer and dims it while pressed. The tile draws what it is
// given and decides nothing: the strip hands it the tile's texts and colour.

#ifndef Q_MOC_RUN
#include "live/live_model_state.hpp"
#endif

#include "kit/tw_color.hpp"
#include "live/metrics/metric_button.hpp"

#include <QWidget>

namespace pv {

// The tile's label: three lines 4 apart, 16 in from both sides, each cut with an ellipsis when the tile is
// narrow.
class MetricTileLabel : public QWidget {
public:
    static constexpr int horizontalPadding = 16;
    static constexpr int lineSpacing = 4;

    explicit MetricTileLabel(QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& value, const QString& detail, const tw::TWColor& color);
    const QString& title() const { return title_; }
    const QString& value() const { return value_; }
    const QString& detail() const { return detail_; }
    const tw::TWColor& valueColor() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The size the texts ask for, measured when they change.
    QSize measure() const;

    QString title_;
    QString value_;
    QString detail_;
    tw::TWColor color_{};
    QSize hint_;
};

class MetricTileButton : public MetricButton {
    Q_OBJECT
public:
    MetricTileButton(ToolbarMetric metric, QWidget* parent = nullptr);

    ToolbarMetric metric() const { return metric_; }
    MetricTileLabel* label() const { return label_; }
    // Sets the label's texts; the tile reads as one element combining the three.
    void setTexts(const QString& title, const QString& value, const QString& detail, const tw::TWColor& color);

private:
    const ToolbarMetric metric_;
    MetricTileLabel* label_;
};

} // namespace pv
