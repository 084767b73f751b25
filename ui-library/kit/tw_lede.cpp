/*
 * Fills the document with the paragraph as one run in the palette's text face and muted colour.
 */
#include "kit/tw_lede.hpp"

#include "kit/tw_fonts.hpp"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace tw {

TWLede::TWLede(QString text, QWidget* parent) : TWTextView(parent), text_(std::move(text)) {
    setAccessibleName(text_);
}

void TWLede::build(QTextDocument& document, const TWPalette& palette) const {
    QTextCharFormat format;
    format.setFont(kitFont(palette.textFont, 19));
    format.setForeground(palette.mutedForeground.toQColor());
    QTextBlockFormat block;
    block.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(&document);
    // Set before the text goes in, so paragraphs made by line breaks within it inherit the
    // spacing.
    cursor.setBlockFormat(block);
    cursor.insertText(text_, format);
}

} // namespace tw
