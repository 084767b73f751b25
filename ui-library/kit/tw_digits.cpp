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
// one, the glyphs of the pieces drawn (each digit, and the runs between them such as "." or " MB"), and the
// readings drawn, ready to draw. A table draws a few dozen readings per repaint in one or two fonts, mostly
// the ones it drew before; shaping or measuring each piece again for every reading cost most of the drawing.
struct FontPieces {
    // A reading's width with its digits in slots, and its glyphs placed from its start on the baseline, in
    // as few runs as its fonts allow.
    struct Reading {
        double width = 0;
        QList<QGlyphRun> runs;
    };

    QFont font;
    std::array<double, 10> advance{};
    double slot = 0;
    // The glyphs of a piece, positioned from its start on the baseline.
    QHash<QString, QList<QGlyphRun>> glyphs;
    QHash<QString, Reading> readings;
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

// The advance of `c` alone, as a digit's own glyph or from the metrics for other digits (there are digits
// outside 0-9).
double digitAdvance(const FontPieces& pieces, const QFontMetricsF& metrics, QChar c) {
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9') return pieces.advance[static_cast<std::size_t>(code - u'0')];
    return metrics.horizontalAdvance(c);
}


// Appends `run` moved right by `offset`, into the last run when it has the same font.
void appendRun(QList<QGlyphRun>& runs, QGlyphRun run, double offset) {
    QList<QPointF> positions = run.positions();
    for (QPointF& position : positions) position.rx() += offset;
    if (!runs.isEmpty() && runs.back().rawFont() == run.rawFont() && runs.back().flags() == run.flags()) {
        QGlyphRun& last = runs.back();
        last.setGlyphIndexes(last.glyphIndexes() + run.glyphIndexes());
        last.setPositions(last.positions() + positions);
        return;
    }
    run.setPositions(positions);
    runs.push_back(std::move(run));
}

// `text` cut into runs of non-digits (drawn whole, keeping their kerning) and single digits, each digit
// centred in its slot.
const FontPieces::Reading& readingOf(FontPieces& pieces, const QString& text) {
    if (const auto found = pieces.readings.constFind(text); found != pieces.readings.constEnd()) return *found;
    if (pieces.readings.size() >= maximumReadings) pieces.readings.clear();
    const QFontMetricsF metrics(pieces.font);
    FontPieces::Reading reading;
    double& x = reading.width;
    qsizetype run = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= run) return;
        const QString part = text.mid(run, end - run);
        for (const QGlyphRun& glyphs : glyphsOf(pieces, part)) appendRun(reading.runs, glyphs, x);
        x += metrics.horizontalAdvance(part);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit()) continue;
        flush(i);
        const QString digit = text.mid(i, 1);
        const double offset = x + (pieces.slot - digitAdvance(pieces, metrics, digit[0])) / 2;
        for (const QGlyphRun& glyphs : glyphsOf(pieces, digit)) appendRun(reading.runs, glyphs, offset);
        x += pieces.slot;
        run = i + 1;
    }
    flush(text.size());
    return *pieces.readings.insert(text, std::move(reading));
}

} // namespace

double TWDigits::width(const QFont& font, const QString& text) {
    return readingOf(piecesFor(font), text).width;
}

void TWDigits::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const FontPieces::Reading& reading = readingOf(piecesFor(painter.font()), text);
    double x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - reading.width;
    else if (alignment & Qt::AlignHCenter) x = box.center().x() - reading.width / 2;
    double baseline = box.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) baseline = box.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter) baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    for (const QGlyphRun& run : reading.runs) painter.drawGlyphRun(QPointF(x, baseline), run);
    painter.restore();
}

} // namespace tw
