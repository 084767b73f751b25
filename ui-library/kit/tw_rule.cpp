#include "kit/tw_rule.hpp"

#include "kit/tw_accessibility.hpp"
#include "kit/tw_theme.hpp"

#include <QPainter>

namespace tw {

TWRule::TWRule(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    twAccessibleHidden(this);
}

void TWRule::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), paletteOf(this).border.toQColor());
}

} // namespace tw
