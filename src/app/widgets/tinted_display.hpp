#pragma once

// The kit's display title drawn in a colour of the page's choosing instead of the palette's foreground,
// with the palette's face, weight, tracking and case kept.

#include "kit/tw_color.hpp"
#include "kit/tw_display.hpp"

namespace pv {

class TintedDisplay : public tw::TWDisplay {
public:
    TintedDisplay(const QString& text, double size, const tw::TWColor& color, QWidget* parent = nullptr)
        : TWDisplay(text, std::nullopt, size, parent), color_(color) {}

protected:
    void build(QTextDocument& document, const tw::TWPalette& palette) const override {
        tw::TWPalette tinted = palette;
        tinted.foreground = color_;
        TWDisplay::build(document, tinted);
    }

private:
    tw::TWColor color_;
};

} // namespace pv
