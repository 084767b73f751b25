/*
 * Measures and paints three stacked texts in two fonts, leaving clicks and the pressed state to
 * QAbstractButton. setTexts stores the strings and colour, then asks for a new layout and a
 * repaint. sizeHint and paintEvent work out the stack's height with the same formula, so a change
 * to one needs the same change in the other. The enter and leave handlers only record the pointer
 * in hovering_; whether the wash shows is decided at each paint.
 */
#include "live/metric_tile_button.hpp"

#include "theme/pulse_theme.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace pv {
namespace {

QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

MetricTileButton::MetricTileButton(ToolbarMetric metric, QWidget* parent) : QAbstractButton(parent), metric_(metric) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Tab reaches the tile but a click does not give it focus, so the focus frame does not appear
    // after mouse use.
    setFocusPolicy(Qt::TabFocus);
}

QFont MetricTileButton::titleFont() {
    return systemFont(10);
}

QFont MetricTileButton::valueFont() {
    // DejaVu Sans, the system face here, draws every digit at one width, so values do not jitter.
    return systemFont(17, QFont::DemiBold);
}

void MetricTileButton::setTexts(const QString& title, const QString& value, const QString& detail,
                                const tw::TWColor& color) {
    // Unchanged texts return early, so repeated updates cost no layout pass or repaint.
    if (title == title_ && value == value_ && detail == detail_ && color == color_) return;
    title_ = title;
    value_ = value;
    detail_ = detail;
    color_ = color;
    // One element for assistive technology: the three texts read together.
    setAccessibleName(title_ + QStringLiteral(", ") + value_ + QStringLiteral(", ") + detail_);
    // sizeHint is computed from the texts, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize MetricTileButton::sizeHint() const {
    const QFontMetrics small(titleFont());
    const QFontMetrics large(valueFont());
    const int width = std::max({small.horizontalAdvance(title_), large.horizontalAdvance(value_),
                                small.horizontalAdvance(detail_)});
    // With line heights of 12 and 20 the height is 2 * 12 + 20 + 2 * 4 = 52; padding is added to
    // the width only.
    return {width + 2 * horizontalPadding, 2 * small.height() + large.height() + 2 * lineSpacing};
}

QSize MetricTileButton::minimumSizeHint() const {
    // Narrow tiles elide their texts rather than push the page wider.
    return {2 * horizontalPadding + 40, sizeHint().height()};
}

void MetricTileButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The wash is painted before the opacity is lowered, so pressing dims the texts and not the
    // background.
    if (washed()) painter.fillRect(rect(), PulseTheme::mint.toQColor());
    if (isDown()) painter.setOpacity(pressedOpacity);

    const QFont small = titleFont();
    const QFont large = valueFont();
    const QFontMetrics smallMetrics(small);
    const QFontMetrics largeMetrics(large);
    const int textWidth = std::max(0, width() - 2 * horizontalPadding);
    const int stackHeight = 2 * smallMetrics.height() + largeMetrics.height() + 2 * lineSpacing;
    // A 52 pixel stack in an 80 pixel tile starts at 14. In a tile shorter than the stack y is
    // negative, and top and bottom are cut about equally.
    int y = (height() - stackHeight) / 2;
    // Each call moves the shared y down, so the calls must follow the order from top to bottom.
    const auto line = [&](const QString& text, const QFont& font, const QFontMetrics& metrics, const QColor& color) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRect(horizontalPadding, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, textWidth));
        y += metrics.height() + lineSpacing;
    };
    const QColor secondary = PulseTheme::secondaryInk.toQColor();
    line(title_, small, smallMetrics, secondary);
    line(value_, large, largeMetrics, color_.toQColor());
    line(detail_, small, smallMetrics, secondary);

    if (hasFocus()) {
        // Full opacity is restored so the focus frame is not dimmed on a pressed tile.
        painter.setOpacity(1);
        painter.setPen(QPen(PulseTheme::action.toQColor(), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel of inset centres the one-pixel pen on the edge pixels; on a 100 pixel tile
        // the frame runs from 0.5 to 99.5.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void MetricTileButton::enterEvent(QEnterEvent* event) {
    // The pointer is recorded apart from the enabled state, so a tile enabled under the pointer
    // gets its wash without a new enter event.
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MetricTileButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MetricTileButton::changeEvent(QEvent* event) {
    // A tile disabled under the pointer loses its wash at once.
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

} // namespace pv
