/*
 * Paints a rounded button by hand and handles its hover, hit area and Return key. Hover is a flag
 * set by the enter, leave and show events; state() joins it with the enabled and pressed state of
 * QAbstractButton, look() turns that into colours and an opacity, and paintEvent() draws them.
 * sizeHint() and paintEvent() each add up the content width in the same way, so a change to the
 * icon size or the spacing rule has to reach both.
 */
#include "theme/vorix_button.hpp"

#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/return_press.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace pv {

VorixButton::Look VorixButton::look(const State& s) {
    Look look;
    look.label = s.prominent ? VorixPalette::canvas : VorixPalette::mint;
    if (s.prominent)
        look.fill = VorixPalette::mint;
    else if (s.hoverFeedback && s.hovering && s.enabled)
        look.fill = VorixPalette::mint.opacity(0.18);
    else
        look.fill = VorixPalette::canvas;
    look.stroke = VorixPalette::mint.opacity(s.prominent ? 1 : 0.35);
    // Disabled is tested first and wins over pressed: with both set the opacity is 0.4, not 0.7.
    look.opacity = !s.enabled ? 0.4 : s.pressed ? 0.7 : 1;
    return look;
}

VorixButton::VorixButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
    setText(text);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

VorixButton* VorixButton::primaryAction(const QString& text, QWidget* parent) {
    return new VorixButton(text, true, parent);
}

VorixButton::State VorixButton::state() const {
    // The second value, hoverFeedback, is fixed to true here; look() still gives a prominent
    // button no hover wash.
    return {prominent_, true, isEnabled(), hovering_, isDown()};
}

QFont VorixButton::labelFont() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(labelPixels);
    font.setWeight(QFont::Medium);
    return font;
}

QSize VorixButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(text());
    // The icon is a square of labelPixels, and the gap counts only when there is text beside it.
    // An icon with a 40 px label takes 40 + 13 + 6 = 59, and the insets bring that to 81.
    if (!icon().isNull()) width += labelPixels + (text().isEmpty() ? 0 : iconSpacing);
    return {static_cast<int>(std::ceil(width + 2 * horizontalInset)),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalInset))};
}

bool VorixButton::hitButton(const QPoint& position) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Half a pixel moves the test from the pixel's corner to its centre. Presses in the corners
    // outside the rounding miss the button.
    return shape.contains(QPointF(position) + QPointF(0.5, 0.5));
}

void VorixButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VorixButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VorixButton::showEvent(QShowEvent* event) {
    // Hover starts over, cleared, each time the control is shown; the next pointer entry sets it.
    hovering_ = false;
    QAbstractButton::showEvent(event);
}

void VorixButton::keyPressEvent(QKeyEvent* event) {
    // The base class sees the key only when pressOnReturn() returns false, so a key taken there is
    // not handled twice.
    if (!pressOnReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void VorixButton::paintEvent(QPaintEvent*) {
    const Look colours = look(state());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(colours.opacity);
    // The stroke is centred on the edge: half a pixel in keeps it whole inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colours.stroke.toQColor(), 1));
    painter.setBrush(colours.fill.toQColor());
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    if (hasFocus()) focus_ring::paint(painter, QRectF(rect()), cornerRadius);

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    double contentWidth = metrics.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    if (hasIcon) contentWidth += labelPixels + (text().isEmpty() ? 0 : iconSpacing);
    double x = (width() - contentWidth) / 2;
    if (hasIcon) {
        icon().paint(&painter, QRect(static_cast<int>(std::lround(x)), (height() - labelPixels) / 2,
                                     labelPixels, labelPixels));
        // The gap is added even without text; the empty string then draws nothing, and the icon
        // has already been centred without it.
        x += labelPixels + iconSpacing;
    }
    painter.setFont(font);
    painter.setPen(colours.label.toQColor());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace pv
