/*
 * Builds fonts from a pixel size and a weight, taking the family from the desktop's general or
 * fixed font or from the theme's palette.
 */
#include "theme/text_styles.hpp"

#include "kit/tw_fonts.hpp"
#include "theme/pulse_theme.hpp"

#include <QFontDatabase>

namespace pv {

QFont TextStyles::system(int pixels, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Replaces whatever size the desktop font came with, in points or pixels.
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont TextStyles::theme(QFont::Weight weight, int pixels) {
    return tw::kitFont(PulseTheme::palette().sansFont, pixels, weight);
}

QFont TextStyles::monospaced(int pixels, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace pv
