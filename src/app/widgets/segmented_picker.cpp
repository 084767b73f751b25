/*
 * Draws a choice among equal segments and lets the mouse or the arrow keys change it. Both inputs
 * go through choose(), which calls setCurrent() and then emits picked(); code calling setCurrent()
 * directly gets the repaint without the signal. Both methods ignore an index outside the list, so
 * the input handlers can pass on -1 or one past the end unchecked.
 */
#include "widgets/segmented_picker.hpp"

#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pv {

namespace {

constexpr int segmentInset = 12;
constexpr int verticalInset = 5;
constexpr double radius = 7;

} // namespace

SegmentedPicker::SegmentedPicker(const QString& title, QStringList segments, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)) {
    setFont(TextStyles::body());
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedPicker::setCurrent(int index) {
    if (index < 0 || index >= segments_.size() || index == current_) return;
    current_ = index;
    update();
}

void SegmentedPicker::choose(int index) {
    // The same test as in setCurrent(), which does not report whether it changed anything; without
    // it, picked() would go out for a choice that stayed.
    if (index < 0 || index >= segments_.size() || index == current_) return;
    setCurrent(index);
    // Emitted after the change, so a slot that reads current() gets the new index.
    emit picked(index);
}

int SegmentedPicker::segmentAt(const QPoint& point) const {
    if (segments_.isEmpty() || !rect().contains(point)) return -1;
    // With 3 segments in 300 px, x = 199 gives 199 * 3 / 300 = 1. Multiplying first matters in
    // whole numbers: 199 / 300 would already be 0.
    return std::min<int>(segments_.size() - 1, point.x() * segments_.size() / std::max(1, width()));
}

QSize SegmentedPicker::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& segment : segments_)
        widest = std::max(widest, metrics.horizontalAdvance(segment));
    // All segments are equally wide, so the widest text sets the size: 3 segments with a widest
    // text of 50 need 3 * (50 + 24) = 222.
    return {static_cast<int>(segments_.size()) * (widest + 2 * segmentInset), metrics.height() + 2 * verticalInset};
}

QSize SegmentedPicker::minimumSizeHint() const {
    return sizeHint();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, radius, radius);
    painter.setPen(QPen(PulseTheme::divider.toQColor(), 1));
    painter.setBrush(PulseTheme::palette().muted.toQColor());
    painter.drawPath(shape);
    const int count = static_cast<int>(segments_.size());
    // An empty picker still shows its outline, but the division below needs at least one segment.
    if (count == 0) return;
    const double step = outline.width() / count;
    for (int i = 0; i < count; ++i) {
        const QRectF segment(outline.left() + i * step, outline.top(), step, outline.height());
        if (i == current_) {
            QPainterPath chosen;
            // The fill lies 2 px inside, and a radius smaller by 2 keeps its corners parallel to
            // the outline's.
            chosen.addRoundedRect(segment.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
            painter.fillPath(chosen, PulseTheme::mint.toQColor());
            painter.setPen(QPen(PulseTheme::mintInk.toQColor(), 1));
            painter.drawPath(chosen);
        } else if (i > 0 && i - 1 != current_) {
            // A divider is drawn at a segment's left edge only where neither side is chosen. With
            // segment 1 of 0 to 3 chosen, only segment 3 gets one.
            painter.setPen(QPen(PulseTheme::divider.toQColor(), 1));
            painter.drawLine(QPointF(segment.left(), segment.top() + 6), QPointF(segment.left(), segment.bottom() - 6));
        }
        painter.setPen((i == current_ ? PulseTheme::ink : PulseTheme::secondaryInk).toQColor());
        painter.drawText(segment, Qt::AlignCenter, segments_[i]);
    }
    if (hasFocus()) focus_ring::paint(painter, QRectF(rect()), radius);
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    choose(segmentAt(event->position().toPoint()));
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    // At the first segment this asks for -1, which is turned down, so the choice does not wrap
    // round.
    if (event->key() == Qt::Key_Left) return choose(current_ - 1);
    if (event->key() == Qt::Key_Right) return choose(current_ + 1);
    QWidget::keyPressEvent(event);
}

} // namespace pv
