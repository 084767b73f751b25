/*
 * Paints a rounded card with its shadow and reserves the room that shadow needs. The constructor
 * adds the shadow margins to the content padding, and cardRect() takes the same margins off the
 * widget's rectangle, so content and painted shape stay aligned. Colours and radius are read from
 * the palette at each paint.
 */
#include "kit/tw_card.hpp"

#include "kit/tw_theme.hpp"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tw {

namespace {

constexpr double shadowBlur = 18;
constexpr double shadowDrop = 8;

} // namespace

TWCard::TWCard(double padding, QWidget* parent) : QWidget(parent), padding_(padding), layout_(new QVBoxLayout(this)) {
    // Layout margins are whole pixels, so a padding of 20.5 insets the content by 21, while
    // padding() still returns 20.5.
    const int inset = static_cast<int>(std::lround(padding));
    layout_->setContentsMargins(shadowMargins() + QMargins(inset, inset, inset, inset));
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

double TWCard::cornerRadius(const TWPalette& palette) { return palette.radius + 4; }

TWShadow TWCard::shadow(const TWPalette& palette) {
    return {shadowBlur, palette.isDark ? 0.3 : 0.06, QPointF(0, shadowDrop)};
}

// Takes no palette, so the margins set once in the constructor hold for dark and light alike. Blur
// and drop have to match those in shadow().
QMargins TWCard::shadowMargins() { return TWShadow{shadowBlur, 1, QPointF(0, shadowDrop)}.margins(); }

QRectF TWCard::cardRect() const { return QRectF(rect()).marginsRemoved(shadowMargins()); }

double TWCard::cornerRadius() const { return cornerRadius(paletteOf(this)); }

void TWCard::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    const QRectF shape = cardRect();
    const double radius = cornerRadius(palette);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Back to front: shadow, fill, hairline. Another order would cover the line or tint the card.
    shadow(palette).paint(painter, shape, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.card.toQColor());
    painter.drawRoundedRect(shape, radius, radius);
    // The hairline lies on the inside edge of the same shape.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.hairline.toQColor(), 1));
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace tw
