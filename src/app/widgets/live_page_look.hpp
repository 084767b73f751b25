#pragma once

// The small pieces of look the live pages' controls share: a text colour set on a widget, and the outlined
// chrome of the menus and small buttons of the controls row.

#include "kit/tw_color.hpp"
#include "live/live_page.hpp"

#include <QString>

class QWidget;

namespace pv::live_look {

// Sets `color` as the widget's text colour (label, button and field text).
void tint(QWidget* widget, const tw::TWColor& color);

// The style sheet of an outlined tool button: mint outline at 35 %, radius 7, insets 11 by 7, no menu arrow;
// with the keyboard focus, a solid 2 px outline.
QString outlinedButton();

// The style-sheet rules of a borderless tool button that shows the focus ring while it has the keyboard: a
// border that is always there, clear until the focus comes (a border that came with the focus would move
// the button's neighbours), taken out of the padding of `vertical` and `horizontal` pixels where it can be.
QString ringedToolButton(int vertical, int horizontal);

// The symbol of a live page: its sidebar entry's and its table's empty state's.
QString pageSymbol(LivePage page);

} // namespace pv::live_look
