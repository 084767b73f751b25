#pragma once

// A kit colour: sRGB components in 0...1 and an opacity, kept exactly as the palettes state them (three
// decimals, not multiples of 1/255), so equality compares the stated components. It becomes a QColor
// only when something is drawn.

#include <QColor>

namespace tw {

struct TWColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const TWColor&) const = default;

    // The same colour at another opacity.
    constexpr TWColor opacity(double value) const { return {red, green, blue, value}; }
    QColor toQColor() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha)); }
};

} // namespace tw
