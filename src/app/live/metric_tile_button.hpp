#pragma once

// One metric tile as a button: title, value and detail stacked at the leading edge. The pointer washes an
// enabled tile in mint, a pressed tile dims to 0.7; the whole rectangle takes clicks and hover. The tile
// draws what it is given and decides nothing: the strip hands it the tile's texts and colour.

#ifndef Q_MOC_RUN
#include "live/live_model_state.hpp"
#endif

#include "kit/tw_color.hpp"

#include <QAbstractButton>

namespace pv {

class MetricTileButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 16;
    static constexpr int lineSpacing = 4;
    static constexpr double pressedOpacity = 0.7;

    MetricTileButton(ToolbarMetric metric, QWidget* parent = nullptr);

    ToolbarMetric metric() const { return metric_; }
    void setTexts(const QString& title, const QString& value, const QString& detail, const tw::TWColor& color);
    const QString& title() const { return title_; }
    const QString& value() const { return value_; }
    const QString& detail() const { return detail_; }
    const tw::TWColor& valueColor() const { return color_; }

    // The mint wash shows only while the pointer is over an enabled tile.
    bool hovering() const { return hovering_; }
    bool washed() const { return hovering_ && isEnabled(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont titleFont();
    static QFont valueFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const ToolbarMetric metric_;
    QString title_;
    QString value_;
    QString detail_;
    tw::TWColor color_{};
    bool hovering_ = false;
};

} // namespace pv
