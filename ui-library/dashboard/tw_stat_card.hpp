#pragma once

// A card with a label, one large figure, an optional change pill, an optional trend line under the figure
// and an optional hint. The figure keeps one line: it shrinks down to 0.6 of its size before it is cut.
// Assistive technology reads the card as one element.

#include "dashboard/tw_delta.hpp"

#include <QWidget>
#include <optional>
#include <vector>

namespace tw {

class TWDeltaPill;
class TWLabel;
class TWSparkline;
class TWText;

// How a one-line figure of natural width `natural` fits `available`: its scale (1 down to 0.6) and
// whether it is still too wide at 0.6 and must be cut.
struct TWFigureFit {
    double scale = 1;
    bool cut = false;
    bool operator==(const TWFigureFit&) const = default;
};
TWFigureFit fitFigure(double natural, double available, double minimumScale = 0.6);

// The large figure: display face at 34 px in the palette's weight, letter spacing 34 x tracking x 0.6,
// digits of equal width, in its own case.
class TWStatValue : public QWidget {
public:
    explicit TWStatValue(QString value, QWidget* parent = nullptr);
    const QString& value() const { return value_; }
    QFont font() const;
    double naturalWidth() const;
    TWFigureFit fit() const { return fitFigure(naturalWidth(), width()); }
    // The text drawn now (cut with an ellipsis when even 0.6 is too wide).
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString value_;
};

class TWStatCard : public QWidget {
public:
    TWStatCard(QString label, QString value, std::optional<TWDelta> delta = std::nullopt,
               std::optional<std::vector<double>> trend = std::nullopt, std::optional<QString> hint = std::nullopt,
               QWidget* parent = nullptr);

    TWLabel* labelView() const { return label_; }
    TWStatValue* valueView() const { return value_; }
    TWDeltaPill* pill() const { return pill_; }
    TWSparkline* trend() const { return trend_; }
    TWText* hint() const { return hint_; }

    static constexpr int padding = 20;
    static constexpr int spacing = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TWLabel* label_;
    TWStatValue* value_;
    TWDeltaPill* pill_ = nullptr;
    TWSparkline* trend_ = nullptr;
    TWText* hint_ = nullptr;
};

} // namespace tw
