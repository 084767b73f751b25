/*
 * Small factories and widgets for building report pages: text lines, a symbol beside a text, thin
 * dividers, and wrappers that centre or stack content. Each factory returns a new widget. Except
 * for line, which adds its own to the given layout, the caller has to put the result into a layout
 * or give it a parent, since that decides who deletes it.
 */
#include "diagnosis/report_look.hpp"

#include "kit/tw_symbols.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/text_line.hpp"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace pv::report_look {

namespace {

class WholeLine : public TextLine {
public:
    using TextLine::TextLine;
    // Just the preferred width differs from TextLine; wrapping is inherited. The height is still
    // the one TextLine reports.
    QSize sizeHint() const override {
        const QSize wrapped = TextLine::sizeHint();
        return {QFontMetrics(font()).horizontalAdvance(text()) + 2, wrapped.height()};
    }
};

} // namespace

tw::TWColor secondary() {
    return PulseTheme::palette().mutedForeground;
}

TextLine* line(QBoxLayout* layout, std::string_view text, std::optional<QFont> font, const tw::TWColor& color) {
    auto* shown = new TextLine(std::move(font), color);
    shown->display(text);
    layout->addWidget(shown);
    return shown;
}

TextLine* wholeLine(std::string_view text, const QFont& font, const tw::TWColor& color) {
    auto* shown = new WholeLine(font, color);
    shown->display(text);
    return shown;
}

SymbolLine::SymbolLine(const QString& symbol, std::string_view text, const QFont& font, const tw::TWColor& color,
                       QWidget* parent)
    : QWidget(parent), symbol_(symbol) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // An eighteen pixel font gives a gap of 6. A font sized in points has a pixelSize of -1, and
    // the minimum of 4 applies.
    row->setSpacing(std::max(4, font.pixelSize() / 3));
    const int side = std::max(10, QFontMetrics(font).ascent());
    icon_ = new QLabel(this);
    icon_->setPixmap(symbolPixmap(symbol, side, color.toQColor()));
    // As tall as the first line of text, so the symbol sits on its middle however many lines follow.
    icon_->setFixedSize(side, QFontMetrics(font).height());
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_, 0, Qt::AlignTop);
    text_ = new TextLine(font, color, false, this);
    text_->display(text);
    row->addWidget(text_, 1);
}

QPixmap symbolPixmap(const QString& symbol, int side, const QColor& color) {
    // Drawn at twice the size so the glyph stays sharp on a doubled screen.
    QPixmap glyph(side * 2, side * 2);
    // A new pixmap's content is undefined, so it has to be cleared before painting.
    glyph.fill(Qt::transparent);
    {
        // The scope ends the painter before the ratio is set. Painting therefore runs in raw
        // pixels: for a side of 16 the glyph fills 32 by 32, and the ratio of 2 then makes it lay
        // out as 16.
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        tw::TWSymbols::paint(painter, QRectF(0, 0, side * 2, side * 2), symbol, color);
    }
    glyph.setDevicePixelRatio(2);
    return glyph;
}

QFrame* divider(Qt::Orientation orientation) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    // The line is the widget's own background, which a plain child widget does not fill by itself.
    // One dimension is fixed to a pixel and the other follows the layout.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, PulseTheme::divider.toQColor());
    line->setPalette(colours);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QWidget* centred(QWidget* content, int maximumWidth, bool fill) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The maximum limits the large stretch below: with 560 in a row of 1000, a filling content
    // gets 560 and each spacer 220. Without fill its stretch is 0, so the spacers take the spare
    // width and it keeps its size hint.
    content->setMaximumWidth(maximumWidth);
    layout->addStretch(1);
    // A paragraph takes nearly all of the spare width, up to its maximum; the spacers share the rest.
    layout->addWidget(content, fill ? 1000 : 0);
    layout->addStretch(1);
    return row;
}

// `layout` is an output: whatever it pointed to is replaced by the new widget's layout, into which
// the caller adds the content.
QWidget* column(QBoxLayout*& layout, int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace pv::report_look
