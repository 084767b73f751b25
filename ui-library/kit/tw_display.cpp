/*
 * Builds a title as one or two styled text runs in a document. setText() stores both parts and
 * sets the accessible name; build() later reads them and applies the palette's fonts, case and
 * spacing, so the stored text keeps its own case.
 */
#include "kit/tw_display.hpp"

#include "kit/tw_fonts.hpp"

#include <QTextCharFormat>
#include <QTextCursor>

namespace tw {

TWDisplay::TWDisplay(QString text, std::optional<QString> accent, double size, QWidget* parent)
    : TWTextView(parent), size_(size) {
    setText(std::move(text), std::move(accent));
}

void TWDisplay::setText(QString text, std::optional<QString> accent) {
    text_ = std::move(text);
    accent_ = std::move(accent);
    // The title is read as written, whatever case it is shown in.
    setAccessibleName(accent_ ? text_ + QLatin1Char(' ') + *accent_ : text_);
    // Comes after both fields are set, since build() reads them.
    invalidate();
}

void TWDisplay::build(QTextDocument& document, const TWPalette& palette) const {
    const auto shown = [&](const QString& s) { return palette.displayLowercase ? s.toLower() : s; };
    const QFont::Weight weight = cssWeight(palette.displayWeight);
    // The palette states tracking as a share of the font size: at 40 px, -0.02 gives -0.8 px
    // between letters.
    const double tracking = size_ * palette.displayTracking;

    QTextCharFormat main;
    main.setFont(kitFont(palette.displayFont, size_, weight));
    main.setForeground(palette.foreground.toQColor());
    main.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    main.setFontLetterSpacing(tracking);

    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setLineHeight(0, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    cursor.insertText(shown(text_), main);
    if (!accent_) return;

    QTextCharFormat accent = main;
    // An accent in the display face keeps the title's weight; one in a face of its own takes the
    // regular weight.
    accent.setFont(palette.accentFont == palette.displayFont ? kitFont(palette.displayFont, size_, weight)
                                                            : kitFont(palette.accentFont, size_));
    accent.setFontItalic(palette.accentItalic);
    accent.setForeground(palette.accentInk.toQColor());
    // setFont() above replaced the font properties copied from the main format, letter spacing
    // among them, so the spacing is set again after it.
    accent.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    accent.setFontLetterSpacing(tracking);
    cursor.insertText(QLatin1Char(' ') + shown(*accent_), accent);
}

} // namespace tw
