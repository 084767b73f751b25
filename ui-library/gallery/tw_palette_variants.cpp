/*
 * Builds two altered copies of a palette, one for dark plates and one for text over photographs;
 * each starts from this palette, so whatever it does not set keeps its current value.
 */
#include "kit/tw_palette.hpp"

namespace tw {

TWPalette TWPalette::showcase() const {
    TWPalette p = *this;
    p.background = toneInk;
    p.foreground = {0.957, 0.922, 0.878};
    p.mutedForeground = {0.706, 0.647, 0.588};
    p.border = {1, 1, 1, 0.12};
    p.hairline = {1, 1, 1, 0.08};
    p.brand = {0.914, 0.541, 0.373};
    p.accentInk = {0.561, 0.498, 0.439};
    p.isDark = true;
    return p;
}

TWPalette TWPalette::overPhoto() const {
    TWPalette p = *this;
    p.foreground = {1, 1, 1};
    p.mutedForeground = {1, 1, 1, 0.86};
    p.brand = {1.0, 0.851, 0.761};
    p.accentInk = {1, 1, 1, 0.72};
    p.isDark = true;
    return p;
}

} // namespace tw
