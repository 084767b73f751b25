/*
 * Draws a short label and a dot on a faint capsule, with one tone colour from the current palette
 * for them all. The size hint and the painting lay the parts out from the same constants and the
 * same font, so a change to one must be made in the other.
 */
#include "kit/tw_status_pill.hpp"

#include "kit/tw_fonts.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tw {

TWStatusPill::TWStatusPill(QString text, Tone tone, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), tone_(tone) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void TWStatusPill::setText(QString text) {
    text_ = std::move(text);
    setAccessibleName(text_);
    // The fixed size policy takes the size from the hint, so the layout must ask again when the
    // text changes; a new tone needs only a repaint.
    updateGeometry();
    update();
}

void TWStatusPill::setTone(Tone tone) {
    tone_ = tone;
    update();
}

TWColor TWStatusPill::toneColor(Tone tone, const TWPalette& palette) {
    switch (tone) {
    case Tone::neutral: return palette.mutedForeground;
    case Tone::success: return palette.success;
    case Tone::danger: return palette.destructive;
    case Tone::warning: return palette.warning;
    case Tone::brand: return palette.brand;
    }
    // Reached only by a value outside the enum.
    return palette.mutedForeground;
}

QFont TWStatusPill::labelFont() const { return kitFont(paletteOf(this).monoFont, 11, QFont::Medium); }

QSize TWStatusPill::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // A label 40 wide and 14 high gives 8 + 5 + 5 + 40 + 8 = 66 by 3 + 14 + 3 = 20.
    const double width = horizontalInset + dotSize + spacing + metrics.horizontalAdvance(text_) + horizontalInset;
    const double height = verticalInset + std::max<double>(dotSize, metrics.height()) + verticalInset;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void TWStatusPill::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    const TWColor tone = toneColor(tone_, palette);
    const QFont font = labelFont();
    // The capsule keeps its natural size at the top left when the widget is larger, and shrinks
    // with the widget when it is smaller.
    const QRectF bounds(QPointF(0, 0), QSizeF(sizeHint()).boundedTo(size()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone.opacity(tone.alpha * 0.12).toQColor());
    const double capsule = bounds.height() / 2;
    painter.drawRoundedRect(bounds, capsule, capsule);
    painter.setBrush(tone.toQColor());
    const double middle = bounds.center().y();
    // Centred on the capsule: at height 20 the dot runs from 7.5 to 12.5.
    painter.drawEllipse(QRectF(horizontalInset, middle - dotSize / 2.0, dotSize, dotSize));
    painter.setPen(tone.toQColor());
    painter.setFont(font);
    const double textLeft = horizontalInset + dotSize + spacing;
    painter.drawText(QRectF(textLeft, 0, bounds.width() - textLeft, bounds.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text_);
}

} // namespace tw
