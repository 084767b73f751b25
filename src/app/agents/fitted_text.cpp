/*
 * Fits text to a width by measuring it at falling whole pixel sizes, eliding only at the smallest,
 * and keeps the results in one cache for the whole process. fit and fitRow clamp the width, build
 * a key and compute only on a miss, through fitNow for one text or fitRowNow for several on a
 * line. Both end in finished, which records metrics but no glyphs; drawLine shapes those later
 * into a list the copies share. Neither the cache nor that list takes a lock, so calls must not
 * overlap across threads.
 */
#include "agents/fitted_text.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pv {

namespace {

// What a fitted text depends on.
struct Key {
    QString text;
    QString family;
    int weight = 0;
    double letterSpacing = 0;
    // Kept unrounded, because the floor depends on the fraction: at 0.7, sizes 14.2 and 14.4 both
    // start at 14 pixels but may shrink to 10 and 11.
    double pixels = 0;
    double smallest = 0;
    double width = 0;
    int maxLines = 0; // 0: a row of texts, separated by newlines in `text`

    friend bool operator==(const Key&, const Key&) = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.family, key.weight, key.letterSpacing, key.pixels, key.smallest, key.width,
                      key.maxLines);
}

// Two generations: a text not asked for during a whole generation is forgotten with the older one.
struct Memory {
    QHash<Key, QList<FittedText>> current;
    QHash<Key, QList<FittedText>> previous;

    // A hit in the older generation is copied into the current one together with its glyph
    // pointer, so it is not shaped again. The returned reference lasts only until the next call,
    // which may insert or swap maps; callers copy from it at once.
    template <typename Make> const QList<FittedText>& get(const Key& key, Make make) {
        if (const auto found = current.constFind(key); found != current.constEnd()) return *found;
        QList<FittedText> value;
        if (const auto old = previous.constFind(key); old != previous.constEnd()) value = *old;
        else value = make();
        // Must come after the value is copied out: the swap discards the map that the older hit
        // lives in.
        if (current.size() >= FittedText::generationSize) {
            previous = std::move(current);
            current = {};
        }
        return *current.insert(key, std::move(value));
    }
};

Memory& memory() {
    static Memory kept;
    return kept;
}

Key keyOf(const QString& text, const QFont& font, double pixels, double smallest, double width, int maxLines) {
    return Key{text, font.family(), font.weight(), font.letterSpacing(), pixels, smallest, width, maxLines};
}

// Rounds up, so the size never falls below the asked fraction. The tiny subtraction absorbs
// floating-point noise: 100 * 0.55 comes out just above 55 and would otherwise give 56. The result
// stays between 1 and `largest`, which fitNow needs to reach its floor.
int smallestPixels(double pixels, double smallest, int largest) {
    return std::min(largest, std::max(1, static_cast<int>(std::ceil(pixels * smallest - 1e-9))));
}

// The text wrapped into `width`, as the lines a layout breaks it into.
QStringList wrapped(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the line is broken inside instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QList<QGlyphRun> shaped(const QString& line, const QFont& font) {
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine only = layout.createLine();
    // Placed at the origin, so that drawLine can pass the line's corner as the offset.
    if (only.isValid()) only.setPosition(QPointF(0, 0));
    layout.endLayout();
    return layout.glyphRuns();
}

FittedText finished(QFont font, QStringList lines) {
    FittedText out;
    const QFontMetricsF metrics(font);
    out.lineHeight = metrics.height();
    // Both metrics are read before the font and lines are moved away.
    out.advance = lines.isEmpty() ? 0 : metrics.horizontalAdvance(lines.front());
    out.font = std::move(font);
    out.lines = std::move(lines);
    return out;
}

FittedText fitNow(const QString& text, QFont font, double pixels, double smallest, double width, int maxLines) {
    const int largest = FittedText::pixelSize(pixels);
    const int floor = smallestPixels(pixels, smallest, largest);
    // The loop has no end condition of its own: each branch returns at the floor at the latest.
    // With 16 pixels and 0.7 it tries 16, 15, 14, 13 and 12.
    for (int size = largest;; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        if (maxLines == 1) {
            if (metrics.horizontalAdvance(text) <= width || size == floor)
                return finished(font, {metrics.elidedText(text, Qt::ElideRight, width)});
            continue;
        }
        QStringList lines = wrapped(text, font, width);
        if (lines.size() <= maxLines) return finished(font, lines);
        if (size == floor) {
            // What does not fit in the last line is cut short there.
            QStringList kept = lines.mid(0, maxLines - 1);
            // With two lines allowed and five needed, the first is kept and the other four are
            // joined and elided as the second.
            kept << metrics.elidedText(lines.mid(maxLines - 1).join(QLatin1Char(' ')), Qt::ElideRight, width);
            return finished(font, kept);
        }
    }
}

QList<FittedText> fitRowNow(const QStringList& texts, QFont font, double pixels, double smallest, double room) {
    const int largest = FittedText::pixelSize(pixels);
    const int floor = smallestPixels(pixels, smallest, largest);
    double natural = 0;
    for (int size = largest; size >= floor; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        natural = 0;
        for (const QString& text : texts)
            natural += metrics.horizontalAdvance(text);
        // Leaves `font` and `natural` at the same size, which the shares below rely on.
        if (natural <= room) break;
    }
    const QFontMetricsF metrics(font);
    QList<FittedText> out;
    for (const QString& text : texts) {
        if (natural <= room) {
            out.push_back(finished(font, {text}));
            continue;
        }
        // Widths of 150 and 50 in a room of 100 get 75 and 25. The lower bound of 1 avoids
        // dividing by a tiny total.
        const double share = room * metrics.horizontalAdvance(text) / std::max(natural, 1.0);
        out.push_back(finished(font, {metrics.elidedText(text, Qt::ElideRight, share)}));
    }
    return out;
}

} // namespace

void FittedText::drawLine(QPainter& painter, int index, const QPointF& topLeft) const {
    if (index < 0 || index >= lines.size()) return;
    // An empty list means not shaped yet. All lines are shaped together, so that `index` matches
    // in both lists.
    if (glyphs->isEmpty())
        for (const QString& line : lines)
            glyphs->append(shaped(line, font));
    for (const QGlyphRun& run : glyphs->at(index))
        painter.drawGlyphRun(topLeft, run);
}

int FittedText::pixelSize(double pixels) {
    return std::max(1, static_cast<int>(std::lround(pixels)));
}

int FittedText::remembered() {
    return static_cast<int>(memory().current.size() + memory().previous.size());
}

FittedText FittedText::fit(const QString& text, const QFont& font, double pixels, double smallest, double width,
                           int maxLines) {
    // Clamped before the key is made: negative widths share the entry for 0, and a line count of 0
    // stays reserved for rows.
    width = std::max(width, 0.0);
    maxLines = std::max(maxLines, 1);
    return memory()
        .get(keyOf(text, font, pixels, smallest, width, maxLines),
             [&] { return QList<FittedText>{fitNow(text, font, pixels, smallest, width, maxLines)}; })
        .front();
}

QList<FittedText> FittedText::fitRow(const QStringList& texts, const QFont& font, double pixels,
                                           double smallest, double width) {
    // Without this, no texts and one empty text would join to the same key.
    if (texts.isEmpty()) return {};
    width = std::max(width, 0.0);
    // The texts must hold no newline themselves, since the key uses it to tell where one ends.
    return memory().get(keyOf(texts.join(QLatin1Char('\n')), font, pixels, smallest, width, 0),
                        [&] { return fitRowNow(texts, font, pixels, smallest, width); });
}

} // namespace pv
