#include "theme/pulse_style.hpp"

#include "theme/focus_ring.hpp"
#include "theme/scroll_area_focus_ring.hpp"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPalette>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace pv {

namespace {

QColor blend(const QColor& under, const QColor& over, double share) {
    const auto channel = [share](int a, int b) { return static_cast<int>(a + (b - a) * share + 0.5); };
    return QColor(channel(under.red(), over.red()), channel(under.green(), over.green()),
                  channel(under.blue(), over.blue()));
}

// A list's highlight is often a faint wash of the accent; a dragged handle shows the accent itself.
QColor opaque(QColor colour) {
    colour.setAlpha(255);
    return colour;
}

// Where Fusion's own mark of focus is too faint, the control is drawn as if unfocused and the ring goes round
// it: `draw` paints the option it is given.
template <class Option, class Draw> void drawRinged(const Option& option, QPainter& painter, Draw draw) {
    Option unfocused = option;
    unfocused.state &= ~QStyle::State_HasFocus;
    draw(&unfocused);
    focus_ring::paint(painter, option.rect, PulseStyle::ringRadius);
}

} // namespace

ScrollBarInk ScrollBarInk::of(const QPalette& palette) {
    // The text colour over the window colour: the handle reads on a light palette as on a dark one, and each
    // state steps further from the track.
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    return {.track = blend(window, text, 0.07),
            .handle = blend(window, text, 0.36),
            .hovered = blend(window, text, 0.58),
            .pressed = opaque(palette.color(QPalette::Highlight))};
}

void PulseStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element != PE_FrameFocusRect) {
        tw::TWStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A push button's ring goes round the whole button (drawControl), not round its label.
    if (widget && widget->inherits("QPushButton")) return;
    focus_ring::paint(*painter, option->rect, ringRadius);
}

void PulseStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element == CE_TabBarTab && (option->state & State_HasFocus)) {
        // Fusion draws a focused tab's focus frame past the proxy, as a faint tint: the tab without it, and
        // the ring round the current tab instead.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            drawRinged(*tab, *painter,
                       [&](const QStyleOption* o) { tw::TWStyle::drawControl(element, o, painter, widget); });
            return;
        }
    }
    // Fusion marks a focused button by a lighter border only: drawn without it, and with the ring instead.
    if (element == CE_PushButtonBevel && (option->state & State_HasFocus)) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            drawRinged(*button, *painter,
                       [&](const QStyleOption* o) { tw::TWStyle::drawControl(element, o, painter, widget); });
            return;
        }
    }
    tw::TWStyle::drawControl(element, option, painter, widget);
}

void PulseStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (control == CC_ScrollBar && qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        drawScrollBar(option, painter, widget);
        return;
    }
    // Fusion outlines a focused drop-down in the highlight, which on the dark palette is hard to tell from
    // its hover: drawn without, and with the ring.
    if (control == CC_ComboBox && (option->state & State_HasFocus)) {
        if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            drawRinged(*box, *painter, [&](const QStyleOptionComboBox* o) {
                tw::TWStyle::drawComplexControl(control, o, painter, widget);
            });
            return;
        }
    }
    tw::TWStyle::drawComplexControl(control, option, painter, widget);
}

void PulseStyle::polish(QWidget* widget) {
    tw::TWStyle::polish(widget);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) ScrollAreaFocusRing::attach(area);
}

void PulseStyle::unpolish(QWidget* widget) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) ScrollAreaFocusRing::detach(area);
    tw::TWStyle::unpolish(widget);
}

int PulseStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent) return scrollBarExtent;
    if (metric == PM_ScrollBarSliderMin) return scrollBarHandleMinimum;
    return tw::TWStyle::pixelMetric(metric, option, widget);
}

QRect PulseStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                 const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return tw::TWStyle::subControlRect(control, option, part, widget);
    // No arrow buttons: the groove is the whole bar, the handle's length the visible share of the range.
    const QRect groove = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    if (range > 0) {
        handle = static_cast<int>(qint64(bar->pageStep) * length / (range + bar->pageStep));
        handle = std::clamp(handle, std::min(length, proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget)), length);
    }
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                              bar->upsideDown);
    const QRect slider = horizontal ? QRect(groove.left() + start, groove.top(), handle, groove.height())
                                    : QRect(groove.left(), groove.top() + start, groove.width(), handle);
    QRect shown;
    switch (part) {
    case SC_ScrollBarGroove:
        shown = groove;
        break;
    case SC_ScrollBarSlider:
        shown = slider;
        break;
    case SC_ScrollBarSubPage:
        shown = horizontal ? QRect(groove.topLeft(), QPoint(slider.left() - 1, groove.bottom()))
                           : QRect(groove.topLeft(), QPoint(groove.right(), slider.top() - 1));
        break;
    case SC_ScrollBarAddPage:
        shown = horizontal ? QRect(QPoint(slider.right() + 1, groove.top()), groove.bottomRight())
                           : QRect(QPoint(groove.left(), slider.bottom() + 1), groove.bottomRight());
        break;
    default:
        break;
    }
    return visualRect(bar->direction, bar->rect, shown);
}

void PulseStyle::drawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    const ScrollBarInk ink = ScrollBarInk::of(bar->palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bar->rect, ink.track);
    // With nothing to scroll the bar shows its track alone.
    if (bar->maximum > bar->minimum && (bar->state & State_Enabled)) {
        const bool pressed = (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
        const bool pointed = (bar->state & State_MouseOver) && (bar->activeSubControls & SC_ScrollBarSlider);
        // The handle is slim at rest and widens while the pointer is on the bar, so it is easier to take.
        const int across = (bar->state & State_MouseOver) || pressed ? 2 : 3;
        const QRect slider = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        const QRectF shape = bar->orientation == Qt::Horizontal ? QRectF(slider).adjusted(2, across, -2, -across)
                                                                : QRectF(slider).adjusted(across, 2, -across, -2);
        const double radius = std::min(shape.width(), shape.height()) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(pressed ? ink.pressed : pointed ? ink.hovered : ink.handle);
        painter->drawRoundedRect(shape, radius, radius);
    }
    painter->restore();
}

} // namespace pv
