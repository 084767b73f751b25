#pragma once

// Text that must keep to a width: its font is made smaller, one pixel at a time, down to a fraction of its
// size, and only when it still does not fit at that size is it cut short with an ellipsis.

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

namespace pv {

struct FittedText {
    QFont font;
    // The lines to draw, each within the width; the last one elided when the text did not fit.
    QStringList lines;
    // One line's height in the chosen font.
    double lineHeight = 0;

    double height() const { return lineHeight * static_cast<double>(lines.size()); }
    // The width of the first line.
    double advance = 0;

    // `text` in `font` at `pixels` (fractional: the caller's scaled size), made to fit `width` in at most
    // `maxLines` lines, shrinking down to `smallest` times the size before eliding.
    static FittedText fit(const QString& text, QFont font, double pixels, double smallest, double width,
                          int maxLines = 1);
    // Texts that share one line with `spacing` between them: one size for all, lowered until together they
    // fit `width`, down to `smallest` times the size; then each is cut short to its share of the line. One
    // entry per text, each holding its one line.
    static std::vector<FittedText> fitRow(const QStringList& texts, QFont font, double pixels, double smallest,
                                          double width, double spacing);
    // The pixel size a scaled measure is drawn at: rounded, never below 1.
    static int pixelSize(double pixels);
};

} // namespace pv
