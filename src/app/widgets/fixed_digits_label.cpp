/*
 * Both the size hint and the painting go through tw::TWDigits with the same font and text, so the
 * width asked for is the width the text takes. A new text reaches the accessible name, the layout
 * and the screen in one call.
 */
#include "widgets/fixed_digits_label.hpp"

#include "kit/tw_digits.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pv {

FixedDigitsLabel::FixedDigitsLabel(const QString& text, const QFont& font, const tw::TWColor& color,
                                   Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), alignment_(alignment) {
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FixedDigitsLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask again; update() alone would
    // repaint at the old width.
    updateGeometry();
    update();
}

QSize FixedDigitsLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up, because 41.2 cut to 41 would be narrower than the text.
    return {static_cast<int>(std::ceil(tw::TWDigits::width(font(), text_))), static_cast<int>(std::ceil(metrics.height()))};
}

void FixedDigitsLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.toQColor());
    tw::TWDigits::draw(painter, QRectF(rect()), alignment_ | Qt::AlignVCenter, text_);
}

} // namespace pv
