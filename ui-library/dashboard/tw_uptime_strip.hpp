#pragma once

// A labelled row of day bars coloured by each day's availability, with an optional summary ("99.9%").
// The bars share the row's width, 2 px apart. Assistive technology reads "label: summary".

#include "kit/tw_palette.hpp"

#include <QWidget>
#include <optional>
#include <vector>

namespace tw {

// The bars of `count` days in a row `width` wide starting at `left`, `top`, 28 px high with 2-px gaps;
// bars never get a negative width when there are more days than pixels.
std::vector<QRectF> uptimeBars(std::size_t count, double left, double top, double width);

class TWUptimeStrip : public QWidget {
public:
    enum class Day { up, degraded, down };

    TWUptimeStrip(QString label, std::vector<Day> days, std::optional<QString> summary = std::nullopt,
                  QWidget* parent = nullptr);

    const std::vector<Day>& days() const { return days_; }
    static TWColor color(Day day, const TWPalette& palette);
    static QString accessibleText(const QString& label, const std::optional<QString>& summary);
    // Where the bars are drawn at the current size.
    std::vector<QRectF> bars() const;

    static constexpr double barHeight = 28;
    static constexpr double gap = 2;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double headerHeight() const;

    QString label_;
    std::vector<Day> days_;
    std::optional<QString> summary_;
};

} // namespace tw
