/*
 * Styles the two small texts from the palette in use. The caption writes its lead and text into
 * one document with a format for each, so they flow together, while the note is an ordinary text
 * with a preset style.
 */
#include "gallery/tw_caption.hpp"

#include "kit/tw_fonts.hpp"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace tw {

TWCaption::TWCaption(std::optional<QString> lead, QString text, QWidget* parent)
    : TWTextView(parent), lead_(std::move(lead)), text_(std::move(text)) {
    setAccessibleName(lead_ ? *lead_ + QLatin1Char(' ') + text_ : text_);
}

void TWCaption::build(QTextDocument& document, const TWPalette& palette) const {
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    // Adds 3 pixels between lines. Set before any text goes in, so the inserted text takes it on.
    block.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    if (lead_) {
        QTextCharFormat lead;
        lead.setFont(kitFont(palette.displayFont, 16, QFont::DemiBold));
        lead.setForeground(palette.foreground.toQColor());
        cursor.insertText(*lead_ + QLatin1Char(' '), lead);
    }
    QTextCharFormat text;
    text.setFont(kitFont(palette.textFont, 16));
    text.setForeground(palette.mutedForeground.toQColor());
    cursor.insertText(text_, text);
}

TWNote::TWNote(QString text, QWidget* parent)
    : TWText(std::move(text),
             TWTextStyle(TWFace::display, 13).withColor([](const TWPalette& p) {
                 // Scales the palette's own alpha instead of replacing it: 0.8 becomes 0.68.
                 return p.mutedForeground.opacity(p.mutedForeground.alpha * 0.85);
             }),
             parent) {}

} // namespace tw
