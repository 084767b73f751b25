#include "kit/tw_digits.hpp"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace tw {

namespace {

// What a font needs to draw readings fast, kept for the last font used: its digits' advances and widest
// one, and the glyphs of the pieces drawn (each digit, and the runs between them such as "." or " MB"). A
// table draws a few dozen readings per repaint in one or two fonts, from a small set of pieces; shaping each
// piece again for every reading cost most of the drawing.
// `text` cut into runs of non-digits (drawn whole, keeping their kerning) and single digits.
struct Piece {
    QString text;
    bool digit = false;
    // A run's own advance; a digit takes the font's slot.
    double advance = 0;
};

struct FontPieces {
    QFont font;
    std::array<double, 10> advance{};
    double slot = 0;
    // The glyphs of a piece, positioned from its start on the baseline.
    QHash<QString, QList<QGlyphRun>> glyphs;
    // The pieces of a reading: a table draws the same readings at every repaint, and measuring the runs
    // between digits cost a text layout each.
    QHash<QString, std::vector<Piece>> readings;
};

// Enough for the digits and the units and separators of every reading.
constexpr qsizetype maximumPieces = 256;
// Enough for the readings of a few screens of rows.
constexpr qsizetype maximumReadings = 2048;

FontPieces& piecesFor(const QFont& font) {
    thread_local FontPieces last;
    thread_local bool filled = false;
    if (filled && last.font == font) return last;
    const QFontMetricsF metrics(font);
    last.font = font;
    last.glyphs.clear();
    last.readings.clear();
    last.slot = 0;
    for (int d = 0; d < 10; ++d) {
        last.advance[static_cast<std::size_t>(d)] = metrics.horizontalAdvance(QChar(u'0' + d));
        last.slot = std::max(last.slot, last.advance[static_cast<std::size_t>(d)]);
    }
    filled = true;
    return last;
}

// Shapes `text` once as drawing it at a point would, keeping the glyphs relative to that point.
const QList<QGlyphRun>& glyphsOf(FontPieces& pieces, const QString& text) {
    if (const auto found = pieces.glyphs.constFind(text); found != pieces.glyphs.constEnd()) return *found;
    if (pieces.glyphs.size() >= maximumPieces) pieces.glyphs.clear();
    QTextLayout layout(text, pieces.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    const double ascent = line.isValid() ? line.ascent() : 0;
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions) position.ry() -= ascent;
        run.setPositions(positions);
    }
    return *pieces.glyphs.insert(text, runs);
}

void drawPiece(QPainter& painter, FontPieces& pieces, const QPointF& baselineStart, const QString& text) {
    for (const QGlyphRun& run : glyphsOf(pieces, text)) painter.drawGlyphRun(baselineStart, run);
}

// The advance of `c` alone, as a digit's own glyph or from the metrics for other digits (there are digits
// outside 0-9).
double digitAdvance(const FontPieces& pieces, const QFontMetricsF& metrics, QChar c) {
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9') return pieces.advance[static_cast<std::size_t>(code - u'0')];
    return metrics.horizontalAdvance(c);
}


const std::vector<Piece>& piecesOf(FontPieces& pieces, const QString& text) {
    if (const auto found = pieces.readings.constFind(text); found != pieces.readings.constEnd()) return *found;
    if (pieces.readings.size() >= maximumReadings) pieces.readings.clear();
    const QFontMetricsF metrics(pieces.font);
    std::vector<Piece> out;
    qsizetype run = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= run) return;
        const QString part = text.mid(run, end - run);
        out.push_back(Piece{part, false, metrics.horizontalAdvance(part)});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit()) continue;
        flush(i);
        out.push_back(Piece{text.mid(i, 1), true, 0});
        run = i + 1;
    }
    flush(text.size());
    return *pieces.readings.insert(text, std::move(out));
}

} // namespace

double TWDigits::width(const QFont& font, const QString& text) {
    FontPieces& cache = piecesFor(font);
    const double slot = cache.slot;
    double total = 0;
    for (const Piece& piece : piecesOf(cache, text)) total += piece.digit ? slot : piece.advance;
    return total;
}

void TWDigits::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFont font = painter.font();
    const QFontMetricsF metrics(font);
    FontPieces& cache = piecesFor(font);
    const double slot = cache.slot;
    const std::vector<Piece>& pieces = piecesOf(cache, text);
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
        const QString& part = piece.text;
        if (piece.digit) {
            drawPiece(painter, cache, QPointF(x + (slot - digitAdvance(cache, metrics, part[0])) / 2, baseline), part);
            x += slot;
        } else {
            drawPiece(painter, cache, QPointF(x, baseline), part);
            x += piece.advance;
        }
    }
    painter.restore();
}

} // namespace tw
