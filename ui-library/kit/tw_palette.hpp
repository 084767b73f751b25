#pragma once

// The kit's visual tokens: every kit widget draws from one TWPalette. Eight ready-made palettes; a
// palette can be re-branded; the palette in force for a widget is the one its nearest ancestor set
// (tw_theme.hpp).

#include "kit/tw_color.hpp"

#include <QString>
#include <optional>

namespace tw {

struct TWPalette {
    TWColor background;
    TWColor foreground;
    TWColor surface;
    TWColor card;
    TWColor primary;
    TWColor primaryForeground;
    TWColor secondary;
    TWColor muted;
    TWColor mutedForeground;
    TWColor accent;
    TWColor border;
    TWColor hairline;
    TWColor input;
    TWColor brand;
    TWColor brandForeground;
    TWColor brandSoft;
    TWColor accentInk;
    TWColor toneInk;
    TWColor destructive;
    TWColor success;
    TWColor warning;
    double radius = 0;          // logical pixels; cards use radius + 4
    double displayWeight = 400; // a CSS weight number, mapped by cssWeight()
    double displayTracking = 0; // letter spacing as a fraction of the font size
    // Descriptive only: nothing draws differently because of them.
    bool accentItalic = false;
    bool displaySerif = false;
    bool accentSerif = false;
    bool textSerif = false;
    QString displayFont;
    QString accentFont;
    QString textFont;
    QString sansFont;
    QString monoFont;
    bool displayLowercase = false;
    bool uiLowercase = false;
    bool isDark = false;

    bool operator==(const TWPalette&) const = default;

    static TWPalette base();
    static TWPalette baseDark();
    static TWPalette paper();
    static TWPalette ink();
    static TWPalette hearth();
    static TWPalette signal();
    static TWPalette gallery();
    static TWPalette editorialDark();

    // Copies for the gallery's sections: dark plate inks over the palette's tone ink, and light inks for
    // text laid over a photograph. Every field not replaced is kept.
    TWPalette showcase() const;
    TWPalette overPhoto() const;
};

// A copy of `palette` re-branded with `color`: the accent ink follows only when it was the brand; the
// brand foreground is `foreground` when given; the soft brand is `soft`, else the colour at 0.14 (dark)
// or 0.12 (light) opacity. (A free function: the palette's own `brand` is a field.)
TWPalette brand(const TWPalette& palette, const TWColor& color,
                std::optional<TWColor> foreground = std::nullopt, std::optional<TWColor> soft = std::nullopt);

} // namespace tw
