#pragma once

// The one way to give a widget's text a theme colour: its labels, button titles and edits, in its own palette.

#include "kit/tw_color.hpp"

class QWidget;

namespace pv {

void tintText(QWidget* widget, const tw::TWColor& color);

} // namespace pv
