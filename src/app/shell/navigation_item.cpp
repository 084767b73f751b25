/*
 * Sizes and paints one sidebar row by hand on top of a checkable button. The checked flag is the
 * one selection state: setSelected writes it and paintEvent reads it, while a click emits the
 * button's signals and leaves it alone. The size hints and the painting use the same padding and
 * widths, so a layout change has to be made in both.
 */
#include "shell/navigation_item.hpp"

#include "kit/tw_symbols.hpp"
#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/return_press.hpp"

#include <QPainter>
#include <QPainterPath>

namespace pv {

namespace {

constexpr int symbolPixels = 14;

} // namespace

NavigationItem::NavigationItem(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), title_(title), symbol_(symbol) {
    // Checked is how the selected state reaches assistive technology; clicks never toggle it themselves.
    setCheckable(true);
    // Among exclusive siblings Qt refuses to uncheck the checked button, and setSelected(false)
    // would then do nothing.
    setAutoExclusive(false);
    setText(shownTitle());
    // Assistive technology gets the title in its original case, not the lower-case text set above.
    setAccessibleName(title_);
    // The title has no style of its own: it is in the theme's face.
    setFont(TextStyles::theme());
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the row, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavigationItem::setSelected(bool selected) {
    if (isChecked() == selected) return;
    setChecked(selected);
    update();
}

QSize NavigationItem::sizeHint() const {
    const int text = fontMetrics().horizontalAdvance(shownTitle());
    return {2 * horizontalPadding + symbolWidth + spacing + text, minimumHeight};
}

// Leaves out the title: 2 * 10 + 20 = 40 px. A row narrower than its hint shortens the title with
// an ellipsis when painting.
QSize NavigationItem::minimumSizeHint() const { return {2 * horizontalPadding + symbolWidth, minimumHeight}; }

void NavigationItem::keyPressEvent(QKeyEvent* event) {
    // Keys not taken as a press go on to the base class, which handles Space.
    if (!pressOnReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void NavigationItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isSelected()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, PulseTheme::mintInk.opacity(selectedOpacity).toQColor());
    }
    // Centres the 14 px symbol in its 20 px slot: in a 32 px high row it starts at x = 10 + 3 = 13
    // and y = 9.
    const QRectF symbolBox(horizontalPadding + (symbolWidth - symbolPixels) / 2.0, (height() - symbolPixels) / 2.0,
                           symbolPixels, symbolPixels);
    tw::TWSymbols::paint(painter, symbolBox, symbol_, PulseTheme::mintInk.toQColor());
    painter.setPen(PulseTheme::ink.toQColor());
    painter.setFont(font());
    const QRect textBox(horizontalPadding + symbolWidth + spacing, 0,
                        width() - 2 * horizontalPadding - symbolWidth - spacing, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(shownTitle(), Qt::ElideRight, textBox.width()));
    if (hasFocus()) focus_ring::paint(painter, QRectF(rect()), cornerRadius);
}

} // namespace pv
