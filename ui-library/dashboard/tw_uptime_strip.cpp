/*
 * Draws a label and an optional summary on one baseline, with a row of bars below, one for each
 * day. The header height comes from the fonts alone and fixes where the bars start, so sizeHint(),
 * bars() and paintEvent() all build on it. The bar geometry is a free function of count, position
 * and width, and paintEvent() pairs its rectangles with the days by index.
 */
#include "dashboard/tw_uptime_strip.hpp"

#include "kit/tw_accessibility.hpp"
#include "kit/tw_digits.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tw {

namespace {

constexpr double rowSpacing = 8;

QFont labelFont(const TWPalette& p) { return kitFont(p.monoFont, 13); }
QFont summaryFont(const TWPalette& p) { return kitFont(p.monoFont, 12); }

} // namespace

std::vector<QRectF> uptimeBars(std::size_t count, double left, double top, double width) {
    std::vector<QRectF> bars;
    // This return has to come first: count is unsigned, so count - 1 would wrap round for an empty
    // row, and the width would be divided by zero.
    if (count == 0) return bars;
    const double gap = TWUptimeStrip::gap;
    // The gaps are taken off first and the rest is shared: 30 days in 238 px leave 238 - 58 = 180
    // px, so each bar is 6 px wide.
    const double bar = std::max(0.0, (width - gap * double(count - 1)) / double(count));
    for (std::size_t i = 0; i < count; ++i)
        bars.emplace_back(left + double(i) * (bar + gap), top, bar, TWUptimeStrip::barHeight);
    return bars;
}

TWUptimeStrip::TWUptimeStrip(QString label, std::vector<Day> days, std::optional<QString> summary, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), days_(std::move(days)), summary_(std::move(summary)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    twAccessibleElement(this, accessibleText(label_, summary_), QAccessible::StaticText);
}

TWColor TWUptimeStrip::color(Day day, const TWPalette& palette) {
    switch (day) {
    case Day::up: return palette.success.opacity(palette.success.alpha * 0.8);
    case Day::degraded: return palette.warning;
    case Day::down: return palette.destructive;
    }
    return palette.success;
}

QString TWUptimeStrip::accessibleText(const QString& label, const std::optional<QString>& summary) {
    return summary ? label + QStringLiteral(": ") + *summary : label;
}

// The summary's font counts even when there is no summary, so strips with and without one have the
// same height. Ascents of 12.4 and 11.5 with descents of 3.2 and 2.9 give 15.6, rounded up to 16.
double TWUptimeStrip::headerHeight() const {
    const TWPalette palette = paletteOf(this);
    const QFontMetricsF label(labelFont(palette)), summary(summaryFont(palette));
    // Both texts sit on one baseline.
    return std::ceil(std::max(label.ascent(), summary.ascent()) + std::max(label.descent(), summary.descent()));
}

std::vector<QRectF> TWUptimeStrip::bars() const {
    return uptimeBars(days_.size(), 0, headerHeight() + rowSpacing, width());
}

QSize TWUptimeStrip::sizeHint() const {
    const TWPalette palette = paletteOf(this);
    double w = QFontMetricsF(labelFont(palette)).horizontalAdvance(label_);
    // The 12 px between label and summary are the same that paintEvent() keeps free.
    if (summary_) w += 12 + TWDigits::width(summaryFont(palette), *summary_);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(headerHeight() + rowSpacing + barHeight))};
}

QSize TWUptimeStrip::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TWUptimeStrip::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    const QFont lf = labelFont(palette), sf = summaryFont(palette);
    const QFontMetricsF label(lf), summary(sf);
    const double baseline = std::max(label.ascent(), summary.ascent());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double summaryWidth = 0;
    // The summary comes first because its width decides how much room is left for the label.
    if (summary_) {
        summaryWidth = TWDigits::width(sf, *summary_);
        painter.setFont(sf);
        painter.setPen(palette.mutedForeground.toQColor());
        // Starting at the baseline less the summary's own ascent puts its smaller text on the
        // label's baseline.
        TWDigits::draw(painter, QRectF(width() - summaryWidth, baseline - summary.ascent(), summaryWidth + 1, summary.height()),
                       Qt::AlignLeft | Qt::AlignTop, *summary_);
    }
    painter.setFont(lf);
    painter.setPen(palette.foreground.toQColor());
    // In a strip 200 px wide, a 40 px summary leaves the label 200 - 40 - 12 = 148 px; a longer
    // label ends in an ellipsis. Negative room is raised to 0 before eliding.
    const double room = width() - (summary_ ? summaryWidth + 12 : 0);
    painter.drawText(QPointF(0, baseline), label.elidedText(label_, Qt::ElideRight, std::max(0.0, room)));
    painter.setPen(Qt::NoPen);
    const auto rects = bars();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        painter.setBrush(color(days_[i], palette).toQColor());
        painter.drawRoundedRect(rects[i], 2, 2);
    }
}

} // namespace tw
