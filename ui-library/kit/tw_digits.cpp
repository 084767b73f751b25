#include "kit/tw_digits.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>

namespace tw {

namespace {

// The advances of a font's digits and its widest one. A table asks for them for every reading it draws, in
// one or two fonts, so the last font's are kept.
struct DigitAdvances {
    QFont font;
    std::array<double, 10> advance{};
    double slot = 0;
};

const DigitAdvances& digitAdvances(const QFont& font) {
    thread_local DigitAdvances last;
    thread_local bool filled = false;
    if (filled && last.font == font) return last;
    const QFontMetricsF metrics(font);
    last.font = font;
    last.slot = 0;
    for (int d = 0; d < 10; ++d) {
        last.advance[static_cast<std::size_t>(d)] = metrics.horizontalAdvance(QChar(u'0' + d));
        last.slot = std::max(last.slot, last.advance[static_cast<std::size_t>(d)]);
    }
    filled = true;
    return last;
}

// The advance of `c` alone, as a digit's own glyph or from the metrics for other digits (there are digits
// outside 0-9).
double digitAdvance(const DigitAdvances& digits, const QFontMetricsF& metrics, QChar c) {
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9') return digits.advance[static_cast<std::size_t>(code - u'0')];
    return metrics.horizontalAdvance(c);
}

// `text` cut into runs of non-digits (drawn whole, keeping their kerning) and single digits.
struct Piece {
    qsizetype start = 0;
    qsizetype length = 0;
    bool digit = false;
    double advance = 0;
};

std::vector<Piece> piecesOf(const QFontMetricsF& metrics, const QString& text) {
    std::vector<Piece> out;
    qsizetype run = 0;
    const auto flush = [&](qsizetype end) {
        if (end > run) out.push_back(Piece{run, end - run, false, metrics.horizontalAdvance(text.mid(run, end - run))});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit()) continue;
        flush(i);
        out.push_back(Piece{i, 1, true, 0});
        run = i + 1;
    }
    flush(text.size());
    return out;
}

} // namespace

double TWDigits::width(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const double slot = digitAdvances(font).slot;
    double total = 0;
    for (const Piece& piece : piecesOf(metrics, text)) total += piece.digit ? slot : piece.advance;
    return total;
}

void TWDigits::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFont font = painter.font();
    const QFontMetricsF metrics(font);
    const DigitAdvances& digits = digitAdvances(font);
    const double slot = digits.slot;
    const std::vector<Piece> pieces = piecesOf(metrics, text);
    double total = 0;
    for (const Piece& piece : pieces) total += piece.digit ? slot : piece.advance;
    double x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - total;
    else if (alignment & Qt::AlignHCenter) x = box.center().x() - total / 2;
    double baseline = box.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) baseline = box.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter) baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    // Each digit is centred in its slot.
    for (const Piece& piece : pieces) {
        if (piece.digit) {
            const QChar c = text[piece.start];
            painter.drawText(QPointF(x + (slot - digitAdvance(digits, metrics, c)) / 2, baseline), QString(c));
            x += slot;
        } else {
            painter.drawText(QPointF(x, baseline), text.mid(piece.start, piece.length));
            x += piece.advance;
        }
    }
    painter.restore();
}

} // namespace tw
