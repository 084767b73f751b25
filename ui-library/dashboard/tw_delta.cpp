/*
 * Shows a change as an arrow and a text on a tinted pill. pillLook() derives the arrow and
 * colours, asked for anew at each paint; size, accessible name and drawn text all come from
 * pillText(), so they agree.
 */
#include "dashboard/tw_delta.hpp"

#include "kit/tw_digits.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tw {

TWPillLook pillLook(const TWDelta& delta, const TWPalette& palette) {
    switch (delta.direction) {
    case TWDelta::Direction::flat: return {QStringLiteral("\u2192"), palette.mutedForeground, palette.muted};
    case TWDelta::Direction::up:
    case TWDelta::Direction::down: {
        // The colour follows the judgement and not the direction: a fall marked good gets a down
        // arrow in the success colour.
        const TWColor tone = delta.good ? palette.success : palette.destructive;
        const QString arrow = delta.direction == TWDelta::Direction::up ? QStringLiteral("\u2191") : QStringLiteral("\u2193");
        return {arrow, tone, tone.opacity(tone.alpha * 0.14)};
    }
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString pillText(const TWDelta& delta) {
    // Only the arrow is used, and it does not depend on the palette, so the base palette serves
    // without a widget.
    return pillLook(delta, TWPalette::base()).arrow + QLatin1Char(' ') + delta.value;
}

TWDeltaPill::TWDeltaPill(TWDelta delta, QWidget* parent) : QWidget(parent), delta_(std::move(delta)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(pillText(delta_));
}

TWPillLook TWDeltaPill::look() const { return pillLook(delta_, paletteOf(this)); }

QFont TWDeltaPill::font() const { return kitFont(paletteOf(this).monoFont, 11); }

QSize TWDeltaPill::sizeHint() const {
    const QFont f = font();
    // The 6 and 2 px must match the insets in paintEvent(), or the text no longer fits.
    return {static_cast<int>(std::ceil(6 + TWDigits::width(f, pillText(delta_)) + 6)),
            static_cast<int>(std::ceil(2 + QFontMetricsF(f).height() + 2))};
}

void TWDeltaPill::paintEvent(QPaintEvent*) {
    const TWPillLook l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.fill.toQColor());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setFont(font());
    painter.setPen(l.text.toQColor());
    TWDigits::draw(painter, QRectF(rect()).adjusted(6, 2, -6, -2), Qt::AlignLeft | Qt::AlignVCenter, pillText(delta_));
}

} // namespace tw
