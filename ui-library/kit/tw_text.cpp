/*
 * Turns palette-dependent text styles into fonts, colours and strings, and shows them in two
 * widgets. A TWTextStyle stores functions of the palette, not finished values, so they are
 * resolved each time against the palette passed in. TWText resolves its style when its base class
 * asks it to build the document, and has to invalidate that document when its text changes.
 * TWLabel keeps no built state: it looks up its palette on each measurement and each paint.
 */
#include "kit/tw_text.hpp"

#include "kit/tw_digits.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cmath>

namespace tw {

TWTextStyle TWTextStyle::withWeight(QFont::Weight value) const {
    TWTextStyle s = *this;
    s.weight = value;
    return s;
}

TWTextStyle TWTextStyle::withColor(std::function<TWColor(const TWPalette&)> value) const {
    TWTextStyle s = *this;
    s.color = std::move(value);
    return s;
}

// Stores which role to read, not today's colour, so the text follows a change of palette.
TWTextStyle TWTextStyle::muted() const {
    return withColor([](const TWPalette& p) { return p.mutedForeground; });
}

TWTextStyle TWTextStyle::withTracking(std::function<double(const TWPalette&)> value) const {
    TWTextStyle s = *this;
    s.tracking = std::move(value);
    return s;
}

// Wraps the constant in a function that ignores the palette, so font() has just one kind of
// tracking to handle.
TWTextStyle TWTextStyle::withTracking(double value) const {
    return withTracking([value](const TWPalette&) { return value; });
}

TWTextStyle TWTextStyle::withShown(std::function<QString(const TWPalette&, const QString&)> value) const {
    TWTextStyle s = *this;
    s.shown = std::move(value);
    return s;
}

TWTextStyle TWTextStyle::withLineSpacing(double value) const {
    TWTextStyle s = *this;
    s.lineSpacing = value;
    return s;
}

QString TWTextStyle::family(const TWPalette& p) const {
    switch (face) {
    case TWFace::display: return p.displayFont;
    case TWFace::text: return p.textFont;
    case TWFace::sans: return p.sansFont;
    case TWFace::mono: return p.monoFont;
    }
    // Reached only if face holds a value outside the enumerators. The switch has no default, which
    // lets compilers warn when a new face is not handled.
    return p.sansFont;
}

QFont TWTextStyle::font(const TWPalette& p) const {
    QFont f = kitFont(family(p), size, weight);
    const double spacing = tracking ? tracking(p) : 0;
    // Applied only when non-zero; otherwise the font keeps the spacing kitFont gave it.
    if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

QColor TWTextStyle::colorIn(const TWPalette& p) const { return (color ? color(p) : p.foreground).toQColor(); }

QString TWTextStyle::textIn(const TWPalette& p, const QString& text) const { return shown ? shown(p, text) : text; }

QString twUiCase(const TWPalette& palette, const QString& text) { return palette.uiLowercase ? text.toLower() : text; }

QString twDisplayCase(const TWPalette& palette, const QString& text) {
    return palette.displayLowercase ? text.toLower() : text;
}

TWText::TWText(QString text, TWTextStyle style, QWidget* parent)
    : TWTextView(parent), text_(std::move(text)), style_(std::move(style)) {
    // The accessible name is the text as given, before any case rule, so assistive tools don't get
    // the restyled form.
    setAccessibleName(text_);
}

void TWText::setText(QString text) {
    text_ = std::move(text);
    setAccessibleName(text_);
    // The base class reuses its built document until told otherwise; without this call the old
    // text would stay on screen.
    invalidate();
}

void TWText::build(QTextDocument& document, const TWPalette& palette) const {
    QTextCharFormat format;
    const QFont font = style_.font(palette);
    format.setFont(font);
    // Set after setFont, which writes the font's own properties into the format and would
    // otherwise overwrite them.
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(font.letterSpacing());
    format.setForeground(style_.colorIn(palette));
    QTextBlockFormat block;
    // Adds the extra distance between lines and leaves the line height itself to the font.
    block.setLineHeight(style_.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(&document);
    // Set before the text goes in, so that paragraphs started by line breaks in the text take over
    // the same block format.
    cursor.setBlockFormat(block);
    cursor.insertText(style_.textIn(palette, text_), format);
}

TWLabel::TWLabel(QString text, TWTextStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TWLabel::setText(QString text) {
    text_ = std::move(text);
    setAccessibleName(text_);
    // The size hint depends on the text, so the layout has to ask again; a change of alignment
    // only needs a repaint.
    updateGeometry();
    update();
}

void TWLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QFont TWLabel::currentFont() const { return style_.font(paletteOf(this)); }

QColor TWLabel::currentColor() const { return style_.colorIn(paletteOf(this)); }

QString TWLabel::shownText() const {
    const TWPalette palette = paletteOf(this);
    const QString full = style_.textIn(palette, text_);
    const QFont font = style_.font(palette);
    // Measured the same way the text is painted, since fixed digit slots can give another width
    // than the font's own advances.
    const double natural = style_.tabularDigits ? TWDigits::width(font, full) : QFontMetricsF(font).horizontalAdvance(full);
    // Half a pixel of tolerance keeps rounding from eliding a text that fits: at a width of 80, a
    // text of 80.4 stays whole and one of 80.6 is elided.
    if (natural <= width() + 0.5) return full;
    return QFontMetricsF(font).elidedText(full, Qt::ElideRight, width());
}

// Measures the full text, never the elided one, so the hint does not depend on the current width.
// Rounding up matters: 80.2 becomes 81, and a label given its hint shows its whole text.
QSize TWLabel::sizeHint() const {
    const TWPalette palette = paletteOf(this);
    const QFont font = style_.font(palette);
    const QString full = style_.textIn(palette, text_);
    const QFontMetricsF metrics(font);
    const double w = style_.tabularDigits ? TWDigits::width(font, full) : metrics.horizontalAdvance(full);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(metrics.height()))};
}

// A minimum width of 0 lets a layout squeeze the label as far as it needs, with elision taking
// over.
QSize TWLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TWLabel::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(style_.font(palette));
    painter.setPen(style_.colorIn(palette));
    const QString text = shownText();
    // Tabular digits need their own drawing routine; the other branch forces a single line, so a
    // line break in the text cannot start a second one.
    if (style_.tabularDigits)
        TWDigits::draw(painter, QRectF(rect()), alignment_, text);
    else
        painter.drawText(QRectF(rect()), int(alignment_) | Qt::TextSingleLine, text);
}

} // namespace tw
