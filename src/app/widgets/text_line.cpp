#include "widgets/text_line.hpp"

#include "live/table/wrapped_lines.hpp"

#include <QPainter>
#include <QStyle>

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

bool TextLine::breaksWords() const {
    // A margin or an indent (which no line here sets) keeps the label's own layout, which knows them.
    return wordWrap() && textFormat() == Qt::PlainText && !text().isEmpty() && margin() == 0 && indent() <= 0 &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

QString TextLine::brokenAt(int width) const {
    if (broken_.width == width && broken_.text == text() && broken_.font == font()) return broken_.lines;
    // Line feeds stay line breaks: the layout below would otherwise take one for a character to draw.
    QString text = this->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    broken_ = {width, this->text(), font(), WrappedLines::wrap(font(), text, std::max(1, width), 0).join(QLatin1Char('\n'))};
    return broken_.lines;
}

int TextLine::measureHeight(int width) const {
    if (!breaksWords()) return MeasuredLabel::measureHeight(width);
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, std::max(1, inner), QWIDGETSIZE_MAX),
                                                    Qt::AlignLeft | Qt::AlignTop, brokenAt(inner));
    return needed.height() + margins.top() + margins.bottom();
}

void TextLine::paintEvent(QPaintEvent* event) {
    if (!breaksWords()) return MeasuredLabel::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    style()->drawItemText(&painter, area, static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), brokenAt(area.width()), foregroundRole());
}

} // namespace pv
