#include "theme/pulse_style.hpp"

#include "theme/focus_ring.hpp"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace pv {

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
            QStyleOptionTab unfocused = *tab;
            unfocused.state &= ~State_HasFocus;
            tw::TWStyle::drawControl(element, &unfocused, painter, widget);
            focus_ring::paint(*painter, option->rect, ringRadius);
            return;
        }
    }
    if (element != CE_PushButtonBevel || !(option->state & State_HasFocus)) {
        tw::TWStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button) {
        tw::TWStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Fusion marks a focused button by a lighter border only: drawn without it, and with the ring instead.
    QStyleOptionButton unfocused = *button;
    unfocused.state &= ~State_HasFocus;
    tw::TWStyle::drawControl(element, &unfocused, painter, widget);
    focus_ring::paint(*painter, option->rect, ringRadius);
}

void PulseStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (control != CC_ComboBox || !(option->state & State_HasFocus)) {
        tw::TWStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Fusion outlines a focused drop-down in the highlight, which on the dark palette is hard to tell from
    // its hover: drawn without, and with the ring.
    const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (!box) {
        tw::TWStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionComboBox unfocused = *box;
    unfocused.state &= ~State_HasFocus;
    tw::TWStyle::drawComplexControl(control, &unfocused, painter, widget);
    focus_ring::paint(*painter, option->rect, ringRadius);
}

} // namespace pv
