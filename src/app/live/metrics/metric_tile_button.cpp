/*
 * Draws a tile's three text lines and keeps track of the size they ask for.
 * MetricTileButton::setTexts() hands the texts to its label, which stores them, measures them and
 * asks the layout for a new size only when the cached hint_ differs. measure() and paintEvent()
 * add up the same line heights and gaps, so a change to the stacking has to be made in both.
 */
#include "live/metrics/metric_tile_button.hpp"

#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace pv {
namespace {

// DejaVu Sans, the system face here, draws every digit at one width, so values do not jitter.
QFont valueFont() {
    return TextStyles::title2(QFont::DemiBold);
}

} // namespace

// hint_ is declared after the texts, so measure() already finds them constructed, though empty:
// the first hint is 32 wide, the padding alone, and full height.
MetricTileLabel::MetricTileLabel(QWidget* parent) : QWidget(parent), hint_(measure()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MetricTileLabel::setTexts(const QString& title, const QString& value, const QString& detail,
                               const tw::TWColor& color) {
    // An equal reading costs neither a measurement nor a repaint.
    if (title == title_ && value == value_ && detail == detail_ && color == color_) return;
    title_ = title;
    value_ = value;
    detail_ = detail;
    color_ = color;
    // A new reading mostly keeps the tile's size (its digits are all one width): then only the tile is drawn
    // again, and the window is not laid out anew.
    const QSize hint = measure();
    if (hint != hint_) {
        hint_ = hint;
        updateGeometry();
    }
    update();
}

QSize MetricTileLabel::measure() const {
    const QFontMetrics small(TextStyles::caption());
    const QFontMetrics large(valueFont());
    const int width = std::max({small.horizontalAdvance(title_), large.horizontalAdvance(value_),
                                small.horizontalAdvance(detail_)});
    // Two small lines, a large one and the two gaps between them: heights of 14 and 24 would give
    // 2 * 14 + 24 + 2 * 4 = 60.
    return {width + 2 * horizontalPadding, 2 * small.height() + large.height() + 2 * lineSpacing};
}

QSize MetricTileLabel::sizeHint() const {
    return hint_;
}

// At least 2 * 16 + 40 = 72 wide, which leaves 40 for text; the height is not reduced.
QSize MetricTileLabel::minimumSizeHint() const {
    // Narrow tiles cut their texts rather than push the page wider.
    return {2 * horizontalPadding + 40, hint_.height()};
}

void MetricTileLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont small = TextStyles::caption();
    const QFont large = valueFont();
    const QFontMetrics smallMetrics(small);
    const QFontMetrics largeMetrics(large);
    // A tile narrower than its padding gets a text width of 0, not a negative one.
    const int textWidth = std::max(0, width() - 2 * horizontalPadding);
    // Centres the block vertically: 60 of text in a tile 82 high starts at (82 - 60) / 2 = 11.
    int y = (height() - (2 * smallMetrics.height() + largeMetrics.height() + 2 * lineSpacing)) / 2;
    const auto line = [&](const QString& text, const QFont& font, const QFontMetrics& metrics, const QColor& color) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRect(horizontalPadding, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, textWidth));
        // Moves y on for the next call, so the order of the calls below is the order on screen.
        y += metrics.height() + lineSpacing;
    };
    const QColor secondary = PulseTheme::secondaryInk.toQColor();
    line(title_, small, smallMetrics, secondary);
    line(value_, large, largeMetrics, color_.toQColor());
    line(detail_, small, smallMetrics, secondary);
}

// The base is built first and has stored the new label as its content, so content() is ready when
// label_ is initialised and the cast is exact.
MetricTileButton::MetricTileButton(ToolbarMetric metric, QWidget* parent)
    : MetricButton(new MetricTileLabel, parent), metric_(metric), label_(static_cast<MetricTileLabel*>(content())) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MetricTileButton::setTexts(const QString& title, const QString& value, const QString& detail,
                                const tw::TWColor& color) {
    label_->setTexts(title, value, detail, color);
    setAccessibleName(title + QStringLiteral(", ") + value + QStringLiteral(", ") + detail);
}

} // namespace pv
