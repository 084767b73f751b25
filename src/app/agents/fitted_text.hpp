#pragma once

// Text that must keep to a width: its font is made smaller, one pixel at a time, down to a fraction of its
// size, and only when it still does not fit at that size is it cut short with an ellipsis. Each line is
// shaped once and drawn from its glyphs, and fitted texts are remembered: a wall of cards fits the same
// names and captions after every pass, and fitting and shaping them again cost more than drawing them.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace pv {

struct FittedText {
    QFont font;
    // The lines to draw, each within the width; the last one elided when the text did not fit.
    QStringList lines;
    // Each line's glyphs, placed from the line's top-left corner; shaped when first drawn, once for every
    // copy of a remembered text. (Every member is shared, so a remembered text is handed out without
    // copying it.)
    std::shared_ptr<QList<QList<QGlyphRun>>> glyphs = std::make_shared<QList<QList<QGlyphRun>>>();
    // One line's height in the chosen font.
    double lineHeight = 0;
    // The width of the first line.
    double advance = 0;

    double height() const { return lineHeight * static_cast<double>(lines.size()); }
    // Draws line `index` with its top-left corner at `topLeft`, in the painter's pen.
    void drawLine(QPainter& painter, int index, const QPointF& topLeft) const;

    // `text` in `font` at `pixels` (fractional: the caller's scaled size), made to fit `width` in at most
    // `maxLines` lines, shrinking down to `smallest` times the size before eliding.
    static FittedText fit(const QString& text, const QFont& font, double pixels, double smallest, double width,
                          int maxLines = 1);
    // Texts that share one line: one size for all, lowered until together they fit `width`, down to
    // `smallest` times the size; then each is cut short to its share of the line. One entry per text.
    static QList<FittedText> fitRow(const QStringList& texts, const QFont& font, double pixels,
                                          double smallest, double width);
    // The pixel size a scaled measure is drawn at: rounded, never below 1.
    static int pixelSize(double pixels);
    // How many fitted texts are remembered now (at most twice the generation size).
    static int remembered();
    static constexpr int generationSize = 4096;
};

} // namespace pv
