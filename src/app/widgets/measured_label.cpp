/*
 * Remembers wrapped heights in a ring of six entries. heightForWidth() returns an entry whose
 * width and text settings still match, and otherwise measures and overwrites the one written
 * longest ago. Changes that sameShape() does not compare, such as the font or style, reach
 * changeEvent(), which voids all entries.
 */
#include "widgets/measured_label.hpp"

#include <QEvent>

namespace pv {

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

bool MeasuredLabel::sameShape(const Measured& entry) const {
    return entry.margin == margin() && entry.indent == indent() && entry.wordWrap == wordWrap() &&
           entry.alignment == alignment() && entry.format == textFormat() && entry.text == text();
}

int MeasuredLabel::heightForWidth(int width) const {
    for (const Measured& entry : measured_)
        if (entry.width == width && sameShape(entry)) return entry.height;
    Measured& entry = measured_[nextMeasured_];
    nextMeasured_ = (nextMeasured_ + 1) % measured_.size();
    entry = {width, measureHeight(width), text(), margin(), indent(), wordWrap(), alignment(), textFormat()};
    return entry.height;
}

int MeasuredLabel::measureHeight(int width) const {
    return QLabel::heightForWidth(width);
}

void MeasuredLabel::changeEvent(QEvent* event) {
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
    // Comes after the entries are voided, so a height asked for while QLabel handles the change is
    // measured afresh.
    QLabel::changeEvent(event);
}

} // namespace pv
