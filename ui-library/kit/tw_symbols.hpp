#pragma once

// The kit draws its own glyph for every symbol name the pages use, from painter paths, so every machine
// shows the same icons with no icon theme installed. Glyphs are designed on a 24 x 24 grid and scale to
// any size; "fill" variants are solid shapes with the inner mark cut out.

#include <QColor>
#include <QIcon>
#include <QStringList>

class QPainter;
class QRectF;

namespace tw {

struct TWSymbols {
    // Every name with a glyph.
    static QStringList names();
    static bool contains(const QString& name);
    // Paints the glyph into `box` (centred, square) in `color`; false, painting nothing, for an
    // unknown name.
    static bool paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);
    // An icon that paints the glyph at whatever size it is asked for (dimmed when disabled); a null
    // icon for an unknown name.
    static QIcon icon(const QString& name, const QColor& color);

    TWSymbols() = delete;
};

} // namespace tw
