/*
 * Inserts the label into the document as a single run, with font and colour taken from the palette
 * handed to build(); the constructor just stores the text and its accessible name.
 */
#include "kit/tw_eyebrow.hpp"

#include "kit/tw_fonts.hpp"

#include <QTextCharFormat>
#include <QTextCursor>

namespace tw {

TWEyebrow::TWEyebrow(QString text, QWidget* parent) : TWTextView(parent), text_(std::move(text)) {
    setAccessibleName(text_);
}

void TWEyebrow::build(QTextDocument& document, const TWPalette& palette) const {
    QTextCharFormat format;
    format.setFont(kitFont(palette.displayFont, 13, QFont::DemiBold));
    format.setForeground(palette.brand.toQColor());
    QTextCursor(&document).insertText(text_, format);
}

} // namespace tw
