#pragma once

// The pieces the report page and its sections are drawn with: wrapping text lines in a style and colour,
// a line of text led by one of the kit's symbols, thin dividers, and the platform's secondary foreground.

#include "kit/tw_color.hpp"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

class QBoxLayout;
class QFrame;
class QLabel;
class QPixmap;

namespace pv {

class TextLine;

namespace report_look {

// The platform's secondary foreground (not PulseTheme::secondaryInk).
tw::TWColor secondary();

// A wrapping line added to `layout`; no font: the font around it.
TextLine* line(QBoxLayout* layout, std::string_view text, std::optional<QFont> font, const tw::TWColor& color);

// A line that asks for its whole text's width on one line, so an arrangement that puts it beside something
// else does so only where it fits unbroken; given less, it wraps.
TextLine* wholeLine(std::string_view text, const QFont& font, const tw::TWColor& color);

// The kit's symbol `symbol` in `color` at the text's height, then `text`, both in `color`.
class SymbolLine : public QWidget {
public:
    SymbolLine(const QString& symbol, std::string_view text, const QFont& font, const tw::TWColor& color,
               QWidget* parent = nullptr);
    const QString& symbol() const { return symbol_; }
    QLabel* icon() const { return icon_; }
    TextLine* text() const { return text_; }

private:
    QString symbol_;
    QLabel* icon_ = nullptr;
    TextLine* text_ = nullptr;
};

QFrame* divider(Qt::Orientation orientation);

// The kit's `symbol` drawn `side` pixels square in `color`, sharp on a doubled screen too.
QPixmap symbolPixmap(const QString& symbol, int side, const QColor& color);

// `content` centred in a row of its own, growing up to `maximumWidth` and wrapping within it when narrower;
// `fill`: it takes all the width it may (a paragraph), otherwise only what its text asks (a short line).
QWidget* centred(QWidget* content, int maximumWidth, bool fill);

// A column without margins of its own.
QWidget* column(QBoxLayout*& layout, int spacing, QWidget* parent = nullptr);

} // namespace report_look
} // namespace pv
