#pragma once

// Numbers that line up from row to row: every digit takes the width of the font's widest digit, whatever
// the font's own figures are, so a column of readings does not jitter as values change (Qt has no way to ask
// a font for its tabular figures).

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tw {

struct TWDigits {
    // The width `text` takes with its digits in fixed-width slots.
    static double width(const QFont& font, const QString& text);
    // Draws `text` on one line in `box`, placed by `alignment` (horizontal and vertical flags), with its
    // digits in fixed-width slots; text wider than the box is cut at the box, never wrapped.
    static void draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);

    TWDigits() = delete;
};

} // namespace tw
