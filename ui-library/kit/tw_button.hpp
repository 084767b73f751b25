#pragma once

// The kit's capsule button in four kinds. Its label is in the display face (lower case where the palette
// says so); the whole capsule is the hit area; pressing shrinks it to 98 % and fades it to 90 %, with the
// kit's press spring.

#include "kit/tw_palette.hpp"

#include <QAbstractButton>
#include <optional>

class QVariantAnimation;

namespace tw {

class TWButton : public QAbstractButton {
public:
    enum class Kind { brand, solid, outline, link };

    struct Look {
        TWColor label;
        std::optional<TWColor> fill;
        std::optional<TWColor> border; // 1 px, on the inside edge
        bool operator==(const Look&) const = default;
    };
    static Look look(Kind kind, const TWPalette& palette);
    static int horizontalInset(Kind kind) { return kind == Kind::link ? 4 : 22; }
    static int minimumHeight(Kind kind) { return kind == Kind::link ? 32 : 46; }
    // Scale and opacity for a press state between 0 (released) and 1 (pressed).
    static double pressedScale(double amount) { return 1 - 0.02 * amount; }
    static double pressedOpacity(double amount) { return 1 - 0.1 * amount; }

    TWButton(QString text, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // How far the press animation is, 0 to 1; the animation that moves it.
    double pressAmount() const { return pressAmount_; }
    QVariantAnimation* pressAnimation() const { return animation_; }
    QString shownText() const;
    // A kit symbol drawn before the label (none by default).
    void setSymbol(const QString& name);
    const QString& symbol() const { return symbol_; }
    // The whole button drawn at `opacity` (1 by default), whatever its enabled state.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QFont labelFont() const;
    void animatePress(bool down);

    Kind kind_;
    QString symbol_;
    double opacity_ = 1;
    double pressAmount_ = 0;
    QVariantAnimation* animation_;
};

} // namespace tw
