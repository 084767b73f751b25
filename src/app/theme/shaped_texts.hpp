#pragma once

// Single lines of text kept laid out and drawn from their layout. A table repaints the same names, ports and
// captions after every pass, and QPainter::drawText lays each text out (shapes it) again on every call,
// which cost more than drawing its glyphs.

#include "theme/font_numbers.hpp"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>

#include <memory>
#include <unordered_map>

class QPainter;
class QTextLayout;

namespace pv {

class ShapedTexts {
public:
    ShapedTexts();
    ~ShapedTexts();
    ShapedTexts(const ShapedTexts&) = delete;
    ShapedTexts& operator=(const ShapedTexts&) = delete;

    // Draws `text` in the painter's font and pen as painter.drawText(box, alignment, text) does: one line,
    // placed the same way and clipped to `box` when it does not fit. Texts that line could not show as one
    // line (line breaks, tabs), right alignment, right-to-left painters and fonts sized in points go to
    // drawText itself.
    void draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);

    // Forgets every layout.
    void clear();
    // The layouts kept now; at most twice `generationSize`. A screen of process rows draws about 150 lines.
    int count() const;
    static constexpr std::size_t generationSize = 512;

private:
    struct Key {
        int font = 0;
        // The painter's direction: left to right, or taken from the text.
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QString text;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return qHashMulti(0, key.font, static_cast<int>(key.direction), key.text);
        }
    };
    struct Shape;
    using Shapes = std::unordered_map<Key, std::unique_ptr<Shape>, KeyHash>;

    const Shape& shapeOf(const QFont& font, Qt::LayoutDirection direction, const QString& text);
    FontNumbers fonts_;
    // The texts drawn lately, and those of the generation before: a text drawn again moves back to the
    // recent ones, and a full recent generation replaces the older one, so the texts on screen stay kept
    // while memory stays bounded.
    Shapes recent_;
    Shapes older_;
};

} // namespace pv
