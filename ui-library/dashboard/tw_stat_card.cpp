/*
 * Builds a card from optional rows and draws its figure on one line at whatever size fits. The
 * constructor adds a widget only for the parts it is given and gathers their texts, in the same
 * order, into one spoken name for the whole card. The figure stores only its text: its font, fit
 * and shown text are worked out again from the palette and current width on each call, so
 * measuring and painting agree after a resize or a palette change.
 */
#include "dashboard/tw_stat_card.hpp"

#include "dashboard/tw_sparkline.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_digits.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>
#include <cmath>

namespace tw {

namespace {

constexpr double figureSize = 34;

} // namespace

// A figure 200 wide in 150 gets the scale 0.75. One 300 wide would need 0.5, so it stays at the
// minimum 0.6 and is marked as cut. An empty figure has no width and returns before the division.
TWFigureFit fitFigure(double natural, double available, double minimumScale) {
    if (natural <= available || natural <= 0) return {1, false};
    const double scale = available / natural;
    if (scale >= minimumScale) return {scale, false};
    return {minimumScale, true};
}

TWStatValue::TWStatValue(QString value, QWidget* parent) : QWidget(parent), value_(std::move(value)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(value_);
}

// Measuring and painting both go through this font, not the widget's own one, which it hides.
QFont TWStatValue::font() const {
    const TWPalette palette = paletteOf(this);
    QFont f = kitFont(palette.displayFont, figureSize, cssWeight(palette.displayWeight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, figureSize * palette.displayTracking * 0.6);
    return f;
}

double TWStatValue::naturalWidth() const { return TWDigits::width(font(), value_); }

QString TWStatValue::shownText() const {
    const TWFigureFit f = fit();
    if (!f.cut) return value_;
    // Cut at the smallest size: the room left at that scale, with an ellipsis in it.
    const QFont full = font();
    // The text is measured at full size, so the room is converted to that size: 150 px at scale
    // 0.6 hold 250 px of unscaled text.
    const double room = width() / f.scale;
    const double ellipsis = TWDigits::width(full, QStringLiteral("\u2026"));
    QString text = value_;
    while (!text.isEmpty() && TWDigits::width(full, text) + ellipsis > room) text.chop(1);
    // When not even one character fits beside it, the ellipsis stands alone.
    return text + QStringLiteral("\u2026");
}

QSize TWStatValue::sizeHint() const {
    return {static_cast<int>(std::ceil(naturalWidth())), static_cast<int>(std::ceil(QFontMetricsF(font()).height()))};
}

// A minimum width of 0 lets a layout make the figure narrower than its text, which is when fit()
// starts to shrink it.
QSize TWStatValue::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TWStatValue::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    const TWFigureFit f = fit();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(palette.foreground.toQColor());
    // Shrunk about the leading edge's middle, as one line.
    painter.translate(0, height() / 2.0);
    painter.scale(f.scale, f.scale);
    const double h = height();
    // The origin now lies at half the height, so the rectangle runs from -h/2 to h/2. Its width is
    // divided by the scale so that it covers the widget exactly once scaled.
    TWDigits::draw(painter, QRectF(0, -h / 2, width() / f.scale, h), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

TWStatCard::TWStatCard(QString label, QString value, std::optional<TWDelta> delta, std::optional<std::vector<double>> trend,
                       std::optional<QString> hint, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    label_ = new TWLabel(label, TWTextStyle(TWFace::sans, 13).muted(), this);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QStringList spoken{label};
    spoken << value;
    if (delta) {
        pill_ = new TWDeltaPill(*delta, this);
        row->addWidget(pill_, 0, Qt::AlignVCenter);
        spoken << pillText(*delta);
    }
    layout->addLayout(row);
    value_ = new TWStatValue(value, this);
    layout->addWidget(value_);
    // The trend adds nothing to the spoken text; label, value, change and hint do.
    if (trend) {
        layout->addSpacing(4);
        trend_ = new TWSparkline(*trend, std::nullopt, 36, this);
        layout->addWidget(trend_);
    }
    if (hint) {
        hint_ = new TWText(*hint, TWTextStyle(TWFace::sans, 12).muted(), this);
        layout->addWidget(hint_);
        spoken << *hint;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    twAccessibleElement(this, spoken.join(QStringLiteral(", ")), QAccessible::Grouping);
}

void TWStatCard::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    const double radius = palette.radius + 4;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.card.toQColor());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.border.toQColor(), 1));
    // The inset of half a pixel keeps the 1 px border inside the widget, and the radius shrinks
    // with it so the border stays concentric with the fill.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace tw
