#pragma once

// The application's style: the kit's, with the keyboard's place drawn as the one focus ring wherever the
// stock controls show it (a tab, a push button of a message box or a file dialog, a drop-down, a list, a
// table or a text area as a whole). Fusion draws it as a faint tint or a lighter border that on the dark
// palette reads as nothing.
// Scroll bars are its own too: a flat track with a rounded handle and no arrow buttons, in shades of the
// palette's text over its window (Fusion's grey bevels stand out of a black page), lighter under the pointer
// and in the highlight while dragged.

#include "kit/tw_style.hpp"

#include <QColor>

class QPalette;

namespace pv {

// The shades a scroll bar is drawn in, all taken from the palette it is drawn under.
struct ScrollBarInk {
    QColor track;
    QColor handle;
    QColor hovered;
    QColor pressed;

    static ScrollBarInk of(const QPalette& palette);
};

class PulseStyle : public tw::TWStyle {
public:
    // The ring's corner on a stock control.
    static constexpr double ringRadius = 4;
    // A scroll bar's thickness, and the shortest its handle gets.
    static constexpr int scrollBarExtent = 12;
    static constexpr int scrollBarHandleMinimum = 28;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    // Lists, tables, text areas and scroll areas get the ring round their whole area (ScrollAreaFocusRing).
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using tw::TWStyle::polish;
    using tw::TWStyle::unpolish;

private:
    void drawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
};

} // namespace pv
