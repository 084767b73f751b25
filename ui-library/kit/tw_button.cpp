/*
 * Draws a capsule button and animates its press. The pressed and released signals start one
 * animation, whose values land in pressAmount_ and ask for a repaint; paintEvent() turns that
 * amount into scale and opacity. Colours, font and letter case are read from the palette at each
 * paint, so no colours are stored here. sizeHint() and paintEvent() measure with the same font,
 * shown text and symbol constants, and have to stay in step or the label no longer fits its
 * capsule.
 */
#include "kit/tw_button.hpp"

#include "kit/tw_fonts.hpp"
#include "kit/tw_motion.hpp"
#include "kit/tw_symbols.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace tw {

// An absent fill or border means paintEvent() skips that step. The return after the switch gives a
// value outside the enum a plain foreground label.
TWButton::Look TWButton::look(Kind kind, const TWPalette& p) {
    switch (kind) {
    case Kind::brand: return {p.brandForeground, p.brand, std::nullopt};
    case Kind::solid: return {p.primaryForeground, p.primary, std::nullopt};
    case Kind::outline: return {p.foreground, std::nullopt, p.border};
    case Kind::link: return {p.brand, std::nullopt, std::nullopt};
    }
    return {p.foreground, std::nullopt, std::nullopt};
}

TWButton::TWButton(QString text, Kind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), animation_(new QVariantAnimation(this)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // Fixed in both directions, so a layout keeps the button at sizeHint() instead of stretching
    // the capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_->setEasingCurve(TWMotion::press().curve);
    animation_->setDuration(TWMotion::press().durationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressAmount_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
}

// Starts from the amount reached so far, not from 0 or 1, so letting go halfway through does not
// jump: a release at 0.4 runs from 0.4 back to 0, over the full duration.
void TWButton::animatePress(bool down) {
    animation_->stop();
    animation_->setStartValue(pressAmount_);
    animation_->setEndValue(down ? 1.0 : 0.0);
    animation_->start();
}

QString TWButton::shownText() const { return paletteOf(this).uiLowercase ? text().toLower() : text(); }

void TWButton::setSymbol(const QString& name) {
    symbol_ = name;
    // A symbol adds 16 + 6 px to sizeHint(), so the layout has to ask again; a repaint alone would
    // leave the old width.
    updateGeometry();
    update();
}

void TWButton::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

namespace {

constexpr double symbolSize = 16;
constexpr double symbolGap = 6;

} // namespace

QFont TWButton::labelFont() const { return kitFont(paletteOf(this).displayFont, 16, QFont::DemiBold); }

// Rounded up, since a size cut down to whole pixels could clip the label. An outline button with a
// 50 px label is 2 * 22 + 50 = 94 px wide, or 116 px with a symbol.
QSize TWButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double width = 2 * horizontalInset(kind_) + metrics.horizontalAdvance(shownText()) +
                         (symbol_.isEmpty() ? 0 : symbolSize + symbolGap);
    const double height = std::max<double>(minimumHeight(kind_), metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Tests the centre of the pixel, hence the added 0.5. A click in a corner outside the round ends
// does not press. The shape is the unscaled one, so the hit area does not shrink along with the
// drawing.
bool TWButton::hitButton(const QPoint& position) const {
    QPainterPath capsule;
    const QRectF r = rect();
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return capsule.contains(QPointF(position) + QPointF(0.5, 0.5));
}

void TWButton::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    const Look colours = look(kind_, palette);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressing scales about the centre and fades the whole button.
    const double scale = pressedScale(pressAmount_);
    const QPointF centre = QRectF(rect()).center();
    // Moves the centre to the origin, scales, then moves it back; without the two moves the button
    // would shrink towards its top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    // The two opacities multiply: fully pressed at an opacity of 0.5 gives 0.9 * 0.5 = 0.45. Set
    // before the first shape so that it covers all of them.
    painter.setOpacity(pressedOpacity(pressAmount_) * opacity_);
    const QRectF r = rect();
    const double capsule = r.height() / 2;
    if (colours.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.fill->toQColor());
        painter.drawRoundedRect(r, capsule, capsule);
    }
    if (colours.border) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.border->toQColor(), 1));
        // A pen is centred on its path, so half its width of inset keeps the 1 px line inside the
        // widget; the radius shrinks by as much to stay parallel to the edge.
        painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), capsule - 0.5, capsule - 0.5);
    }
    if (hasFocus()) {
        // The keyboard's place: a ring in the brand colour just inside the edge.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.brand.toQColor(), 2));
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), capsule - 1, capsule - 1);
    }
    painter.setPen(colours.label.toQColor());
    painter.setFont(labelFont());
    if (symbol_.isEmpty()) {
        painter.drawText(r, Qt::AlignCenter, shownText());
        return;
    }
    // Symbol, gap and text are centred as one group. In a 200 px button with a 50 px label, left
    // is 100 - 72 / 2 = 64 and the text starts at 86.
    const double textWidth = QFontMetricsF(labelFont()).horizontalAdvance(shownText());
    const double left = r.center().x() - (symbolSize + symbolGap + textWidth) / 2;
    TWSymbols::paint(painter, QRectF(left, r.center().y() - symbolSize / 2, symbolSize, symbolSize), symbol_, colours.label.toQColor());
    painter.drawText(QRectF(left + symbolSize + symbolGap, r.top(), textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownText());
}

} // namespace tw
