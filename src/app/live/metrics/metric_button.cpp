#include "live/metrics/metric_button.hpp"

#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace pv {

MetricButtonStyle::Look MetricButtonStyle::look(bool hovering, bool enabled, bool pressed) {
    return Look{.wash = hovering && enabled, .opacity = pressed ? pressedOpacity : 1.0};
}

tw::TWColor MetricButtonStyle::wash() {
    return PulseTheme::mint;
}

MetricButton::MetricButton(QWidget* content, QWidget* parent) : QAbstractButton(parent), content_(content) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content_) {
        // The labels are part of the tile: the pointer over them is over the tile.
        content_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(content_);
    }
    connect(this, &QAbstractButton::pressed, this, &MetricButton::restyle);
    connect(this, &QAbstractButton::released, this, &MetricButton::restyle);
}

QSize MetricButton::sizeHint() const {
    return content_ ? content_->sizeHint() : QSize(0, 0);
}

QSize MetricButton::minimumSizeHint() const {
    return content_ ? content_->minimumSizeHint() : QSize(0, 0);
}

void MetricButton::paintEvent(QPaintEvent*) {
    const bool focused = hasFocus();
    if (!look().wash && !focused) return;
    QPainter painter(this);
    if (look().wash) painter.fillRect(rect(), MetricButtonStyle::wash().toQColor());
    if (focused) focus_ring::paint(painter, QRectF(rect()), 4);
}

void MetricButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    restyle();
    QAbstractButton::enterEvent(event);
}

void MetricButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    restyle();
    QAbstractButton::leaveEvent(event);
}

void MetricButton::changeEvent(QEvent* event) {
    // A tile disabled under the pointer loses its wash at once.
    if (event->type() == QEvent::EnabledChange) restyle();
    QAbstractButton::changeEvent(event);
}

void MetricButton::restyle() {
    // The dimming works through an effect only while pressed: an effect re-renders the tile off-screen on
    // every paint, which an idle tile should not pay for.
    const double opacity = look().opacity;
    if (opacity < 1 && !dimming_) {
        dimming_ = new QGraphicsOpacityEffect(this);
        dimming_->setOpacity(opacity);
        setGraphicsEffect(dimming_);
    } else if (opacity >= 1 && dimming_) {
        setGraphicsEffect(nullptr); // deletes the effect
        dimming_ = nullptr;
    }
    update();
}

} // namespace pv
