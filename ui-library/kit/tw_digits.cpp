#include "kit/tw_digits.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tw {

namespace {

double digitSlot(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
    return widest;
}

} // namespace

double TWDigits::width(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const double slot = digitSlot(metrics);
    double total = 0;
    QString run;
    for (const QChar c : text) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        total += metrics.horizontalAdvance(run) + slot;
        run.clear();
    }
    return total + metrics.horizontalAdvance(run);
}

void TWDigits::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double slot = digitSlot(metrics);
    const double total = width(painter.font(), text);
    double x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - total;
    else if (alignment & Qt::AlignHCenter) x = box.center().x() - total / 2;
    double baseline = box.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) baseline = box.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter) baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    // Runs of non-digits are drawn whole (keeping their kerning); each digit centred in its slot.
    QString run;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        painter.drawText(QPointF(x, baseline), run);
        x += metrics.horizontalAdvance(run);
        run.clear();
    };
    for (const QChar c : text) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        flush();
        painter.drawText(QPointF(x + (slot - metrics.horizontalAdvance(c)) / 2, baseline), QString(c));
        x += slot;
    }
    flush();
    painter.restore();
}

} // namespace tw
