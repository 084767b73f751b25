#pragma once

// The kit's application style: Fusion, with the few primitives Fusion derives from the window colour
// drawn from the palette's own roles instead. Fusion outlines a check box with the window colour made
// darker, which vanishes on a black window; here the box takes the palette's mid tone, fills with the
// highlight when on, and so reads on light and dark palettes alike. Menus and drop-down lists get an edge
// in the mid tone for the same reason, and so do a menu's dividers (Fusion draws them in a darker shade of
// the menu's own colour, which on black is no line at all).

#include <QProxyStyle>

namespace tw {

class TWStyle : public QProxyStyle {
public:
    TWStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace tw
