#include "widgets/elided_line.hpp"

#include <QPainter>

namespace pv {

ElidedLine::ElidedLine(std::optional<QFont> font, const tw::TWColor& color, QWidget* parent) : QLabel(parent) {
    if (font) setFont(*font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    setPalette(palette);
    // Its own colour wherever it sits: inside a list's viewport a label would otherwise take the Text role
    // of the list's base, which the row never set.
    setForegroundRole(QPalette::WindowText);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void ElidedLine::display(const QString& text) {
    if (this->text() != text) setText(text);
}

QString ElidedLine::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, contentsRect().width()));
}

QSize ElidedLine::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

} // namespace pv
