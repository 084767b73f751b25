#pragma once

// The application's own button: a small rounded control with a mint outline, filled with mint when
// prominent. Pointer hover washes a plain enabled button with mint; a pressed button fades to 0.7 and a
// disabled one to 0.4. Both of the application's button styles draw this control.

#include "kit/tw_color.hpp"

#include <QAbstractButton>

namespace pv {

class VorixButton : public QAbstractButton {
public:
    struct State {
        bool prominent = false;
        bool hoverFeedback = true;
        bool enabled = true;
        bool hovering = false;
        bool pressed = false;
    };
    struct Look {
        tw::TWColor label;
        tw::TWColor fill;
        tw::TWColor stroke; // 1 px, centred on the edge
        double opacity = 1; // of the whole control
        bool operator==(const Look&) const = default;
    };
    static Look look(const State& state);

    static constexpr int horizontalInset = 11;
    static constexpr int verticalInset = 7;
    static constexpr double cornerRadius = 7;
    static constexpr int labelPixels = 13;
    static constexpr int iconSpacing = 6;

    // A plain (or prominent) button; primaryAction() is the prominent call to action.
    VorixButton(const QString& text, bool prominent, QWidget* parent = nullptr);
    static VorixButton* primaryAction(const QString& text, QWidget* parent = nullptr);

    bool isProminent() const { return prominent_; }
    bool isHovering() const { return hovering_; }
    State state() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont labelFont() const;

    bool prominent_;
    bool hovering_ = false;
};

} // namespace pv
