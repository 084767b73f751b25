#include "widgets/text_line.hpp"

#include <QEvent>

namespace pv {

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TextLine::TextLine(std::optional<QFont> font, const tw::TWColor& color, bool selectable, QWidget* parent)
    : QLabel(parent) {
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

int TextLine::heightForWidth(int width) const {
    // The text, margins and wrapping are part of the key, since they can be set through the label itself;
    // a font, style or contents change empties the cache (changeEvent).
    for (const Measured& entry : measured_)
        if (entry.width == width && entry.margin == margin() && entry.indent == indent() &&
            entry.wordWrap == wordWrap() && entry.text == text())
            return entry.height;
    Measured& entry = measured_[nextMeasured_];
    nextMeasured_ = (nextMeasured_ + 1) % 2;
    entry = {width, QLabel::heightForWidth(width), text(), margin(), indent(), wordWrap()};
    return entry.height;
}

void TextLine::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        for (Measured& entry : measured_) entry.width = -1;
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

} // namespace pv
