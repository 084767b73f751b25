#pragma once

// The application's style: the kit's, with the keyboard's place drawn as the one focus ring wherever the
// stock controls show it (a tab, a push button of a message box or a file dialog, a drop-down, an item of a
// list). Fusion draws it as a faint tint or a lighter border that on the dark palette reads as nothing.

#include "kit/tw_style.hpp"

namespace pv {

class PulseStyle : public tw::TWStyle {
public:
    // The ring's corner on a stock control.
    static constexpr double ringRadius = 4;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace pv
