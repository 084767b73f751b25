#pragma once

// The application's text styles in logical pixels on the system font (largeTitle 26 … caption2 10), and the
// one way to give a widget's text a theme colour.

#include "kit/tw_color.hpp"

#include <QFont>

class QWidget;

namespace pv {

enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

// The system font at the style's size; headline is bold, the others take `weight`.
QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal);
int textPixels(TextStyle style);

// Sets the colour of the widget's text (labels, buttons, edits) in its own palette.
void tintText(QWidget* widget, const tw::TWColor& color);

} // namespace pv
