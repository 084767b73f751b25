#pragma once

// The metric tiles' button: the whole rectangle takes clicks and hover; an enabled tile under the pointer
// shows the soft mint wash, and a pressed tile dims to 0.7 whether or not it is hovered. The tile's labels
// are the button's content and never take the pointer from it.

#include "kit/tw_color.hpp"

#include <QAbstractButton>

class QGraphicsOpacityEffect;

namespace pv {

struct MetricButtonStyle {
    struct Look {
        bool wash = false;  // the mint wash behind the whole tile
        double opacity = 1; // of the whole tile
        bool operator==(const Look&) const = default;
    };
    static constexpr double pressedOpacity = 0.7;

    static Look look(bool hovering, bool enabled, bool pressed);
    // The wash's colour.
    static tw::TWColor wash();

    MetricButtonStyle() = delete;
};

class MetricButton : public QAbstractButton {
public:
    // `content` (the tile's labels) fills the button; it may be null.
    explicit MetricButton(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    bool isHovering() const { return hovering_; }
    MetricButtonStyle::Look look() const { return MetricButtonStyle::look(hovering_, isEnabled(), isDown()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QWidget* content_ = nullptr;
    QGraphicsOpacityEffect* dimming_ = nullptr;
    bool hovering_ = false;
};

} // namespace pv
