/*
 * Writes one colour into the three palette roles that labels, buttons and edits draw their text
 * from, for disabled widgets too.
 */
#include "theme/text_tint.hpp"

#include <QPalette>
#include <QWidget>

namespace pv {

void tintText(QWidget* widget, const tw::TWColor& color) {
    QPalette palette = widget->palette();
    const QColor c = color.toQColor();
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::ButtonText, c);
    palette.setColor(QPalette::Text, c);
    widget->setPalette(palette);
}

} // namespace pv
