/*
 * Paints a strip one pixel high across the widget's width, looking the palette up at each paint so
 * that no colour is stored here.
 */
#include "kit/tw_rule.hpp"

#include "kit/tw_accessibility.hpp"
#include "kit/tw_theme.hpp"

#include <QPainter>

namespace tw {

TWRule::TWRule(QWidget* parent, Ink ink) : QWidget(parent), ink_(ink) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    twAccessibleHidden(this);
}

void TWRule::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter(this).fillRect(rect(), (ink_ == Ink::border ? palette.border : palette.hairline).toQColor());
}

} // namespace tw
