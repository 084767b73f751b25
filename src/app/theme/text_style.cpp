/*
 * Maps each text style to a pixel size, builds the system font from it, and writes a theme colour
 * into a widget's own palette.
 */
#include "theme/text_style.hpp"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace pv {

int textPixels(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline:
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::subheadline: return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2: return 10;
    }
    // Reached only by a value outside the enumeration, such as a cast integer, which then gets the
    // body size.
    return 13;
}

QFont textFont(TextStyle style, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(textPixels(style));
    // A headline ignores the weight passed in: asking for it with QFont::Light still gives 13 px
    // bold.
    font.setWeight(style == TextStyle::headline ? QFont::Bold : weight);
    return font;
}

void tintText(QWidget* widget, const tw::TWColor& color) {
    QPalette palette = widget->palette();
    const QColor c = color.toQColor();
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::ButtonText, c);
    palette.setColor(QPalette::Text, c);
    widget->setPalette(palette);
}

} // namespace pv
