#include "theme/shaped_texts.hpp"

#include <QPainter>
#include <QTextLayout>

namespace pv {

namespace {

// The width drawText lays a line out in when it does not wrap.
constexpr double unboundedWidth = 0x01000000;

// Characters drawText turns into spaces or line breaks, or reads as alternatives of one text.
bool drawsAsOneLine(const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\t':
        case u'\x9c':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator: return false;
        default: break;
        }
    }
    return true;
}

} // namespace

struct ShapedTexts::Shape {
    QTextLayout layout;
    // The line's natural width and its advance (with trailing spaces), and its height (ascent and descent).
    double width = 0;
    double advance = 0;
    double height = 0;

    Shape(const QString& text, const QFont& font, Qt::LayoutDirection direction) : layout(text, font) {
        QTextOption option;
        option.setAlignment(Qt::AlignLeft);
        option.setTextDirection(direction);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(unboundedWidth);
            line.setPosition(QPointF(0, 0));
            width = line.naturalTextWidth();
            advance = line.horizontalAdvance();
            height = line.ascent() + line.descent();
        }
        layout.endLayout();
    }
};

ShapedTexts::ShapedTexts() = default;
ShapedTexts::~ShapedTexts() = default;

int ShapedTexts::count() const {
    return static_cast<int>(recent_.size() + older_.size());
}

void ShapedTexts::clear() {
    fonts_.clear();
    recent_.clear();
    older_.clear();
}

const ShapedTexts::Shape& ShapedTexts::shapeOf(const QFont& font, Qt::LayoutDirection direction, const QString& text) {
    Key key{fonts_.of(font,
                      [this] {
                          recent_.clear();
                          older_.clear();
                      }),
            direction, text};
    if (const auto found = recent_.find(key); found != recent_.end()) return *found->second;
    std::unique_ptr<Shape> shape;
    if (auto node = older_.extract(key)) shape = std::move(node.mapped());
    else shape = std::make_unique<Shape>(text, font, direction);
    if (recent_.size() >= generationSize) older_ = std::exchange(recent_, {});
    return *recent_.emplace(std::move(key), std::move(shape)).first->second;
}

void ShapedTexts::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    if (text.isEmpty()) return;
    // A right-to-left painter mirrors the alignment; an image's painter takes the direction from the text.
    // Fonts sized in points are left to drawText: equal fonts lay out differently on screens of other
    // resolutions, and the key holds no resolution.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if ((alignment & Qt::AlignRight) || direction == Qt::RightToLeft || painter.font().pixelSize() <= 0 ||
        !drawsAsOneLine(text)) {
        painter.drawText(box, static_cast<int>(alignment), text);
        return;
    }
    const Shape& shape = shapeOf(painter.font(), direction, text);
    double top = 0;
    if (alignment & Qt::AlignBottom) top = box.height() - shape.height;
    else if (alignment & Qt::AlignVCenter) top = (box.height() - shape.height) / 2;
    const bool centred = alignment & Qt::AlignHCenter;
    const QRectF bounds(box.x() + (centred ? (box.width() - shape.width) / 2 : 0), box.y() + top, shape.width,
                        shape.height);
    const double left = centred ? (box.width() - shape.advance) / 2 : 0;
    // drawText clips only a text that overflows its box.
    const bool clip = !box.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    shape.layout.lineAt(0).draw(&painter, QPointF(box.x() + left, box.y() + top));
    if (clip) painter.restore();
}

} // namespace pv
