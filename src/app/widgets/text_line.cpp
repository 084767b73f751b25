#include "widgets/text_line.hpp"

namespace pv {

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TextLine::TextLine(std::optional<QFont> font, const tw::TWColor& color, bool selectable, QWidget* parent)
    : MeasuredLabel({}, parent) {
    if (font) setFont(*font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    palette.setColor(QPalette::Text, color.toQColor());
    setPalette(palette);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    if (selectable) setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long unbroken path must not widen the inspector: the line wraps or clips within the width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void TextLine::display(const QString& text) {
    if (this->text() != text) setText(text);
}

void TextLine::display(std::string_view text) {
    display(qText(text));
}

void TextLine::display(std::string_view text, bool visible) {
    if (visible) display(text);
    if (isHidden() == visible) setHidden(!visible);
}

} // namespace pv
