#pragma once

// The application's look: black surfaces, white and pale-green text, one mint accent, coral for danger
// and amber for caution. VorixPalette holds the raw colours, PulseTheme the names the pages use and the
// kit palette the application runs under (the kit's ink palette re-branded in mint).

#include "kit/tw_palette.hpp"

class QWidget;

namespace pv {

struct VorixPalette {
    static constexpr tw::TWColor canvas{0, 0, 0};
    static constexpr tw::TWColor ink{1, 1, 1};
    static constexpr tw::TWColor mint{0.42, 0.79, 0.62};
    static constexpr tw::TWColor secondaryInk{0.78, 0.90, 0.86};
    static constexpr tw::TWColor coral{0.90, 0.46, 0.40};
    static constexpr tw::TWColor blue{0.33, 0.58, 0.83};
    static constexpr tw::TWColor cyan{0.27, 0.70, 0.75};
    static constexpr tw::TWColor amber{0.87, 0.67, 0.28};

    VorixPalette() = delete;
};

struct PulseTheme {
    static constexpr tw::TWColor fog = VorixPalette::canvas;
    static constexpr tw::TWColor surface = VorixPalette::canvas;
    static constexpr tw::TWColor ink = VorixPalette::ink;
    static constexpr tw::TWColor secondaryInk = VorixPalette::secondaryInk;
    static constexpr tw::TWColor coral = VorixPalette::coral;
    static constexpr tw::TWColor coralWash = VorixPalette::coral.opacity(0.12);
    static constexpr tw::TWColor mintInk = VorixPalette::mint;
    // A tint, not the solid mint: mintInk and action are the solid one.
    static constexpr tw::TWColor mint = VorixPalette::mint.opacity(0.18);
    static constexpr tw::TWColor action = VorixPalette::mint;
    static constexpr tw::TWColor blue = VorixPalette::blue;
    static constexpr tw::TWColor cyan = VorixPalette::cyan;
    static constexpr tw::TWColor amber = VorixPalette::amber;
    static constexpr tw::TWColor divider = VorixPalette::secondaryInk.opacity(0.18);
    // The fill of hover help, the page's bubbles and the desktop's tooltips alike.
    static constexpr tw::TWColor helpFill{0.055, 0.085, 0.073};
    // The brand of the application palette: close to mint, but not the same colour.
    static constexpr tw::TWColor brand{107 / 255.0, 201 / 255.0, 158 / 255.0};

    // The kit palette every window of the application runs under, built once.
    static const tw::TWPalette& palette();

    PulseTheme() = delete;
};

// Puts `palette` in force for a window or page: the application's copy of the kit's fonts is loaded
// first (whether it loaded or not, the window is themed), then the kit's theme steps apply.
void pulseTheme(QWidget* widget, const tw::TWPalette& palette = PulseTheme::palette());

// Fills `widget`'s background with the pages' fog.
void fillWithFog(QWidget* widget);

// The whole application's look, set once before the first window: the kit's style and Qt's palette of the
// application palette, so every stock widget, menu, drop-down list, message box and file dialog, themed
// window or not, draws dark; tooltips read as the page's own help bubbles do.
void applyApplicationTheme();

} // namespace pv
