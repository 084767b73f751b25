#include "widgets/toggle_row.hpp"

#include "theme/focus_ring.hpp"

#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace pv {

namespace {

// A check box drawn as a small switch in the theme's colours: the desktop style's box all but vanishes on
// the panel's dark background.
class SwitchBox : public QCheckBox {
public:
    static constexpr int trackWidth = 30;
    static constexpr int trackHeight = 17;
    static constexpr int gap = 9;
    // Room around the track for the focus ring, so no side of it is cut off by the widget's edge.
    static constexpr int ringRoom = focus_ring::width + 1;
    // Where the title starts: past the track and its ring's room.
    static constexpr int textStart = ringRoom + trackWidth + gap;

    SwitchBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {textStart + metrics.horizontalAdvance(text()) + 2,
                std::max(trackHeight + 2 * ringRoom, metrics.height() + 4)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        const QRectF track(ringRoom, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
        const bool on = isChecked();
        QColor fill = on ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid);
        if (!isEnabled()) fill.setAlphaF(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
        const qreal knob = trackHeight - 4;
        const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(on ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::WindowText));
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
        if (hasFocus()) {
            // Around the track with a pixel of air, so the ring stands apart from an "on" track's fill.
            const QRectF ring = track.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
            focus_ring::paint(painter, ring, ring.height() / 2);
        }
        painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(QRectF(textStart, 0, width() - textStart, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
};

QFont bodyFont() {
    QFont body = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    body.setPixelSize(13);
    return body;
}

} // namespace

QCheckBox* newSwitch(const QString& title, QWidget* parent) {
    auto* toggle = new SwitchBox(title, parent);
    toggle->setFont(bodyFont());
    return toggle;
}

std::pair<QCheckBox*, QLabel*> buildToggleRow(QWidget& owner, const QString& title) {
    auto* column = new QVBoxLayout(&owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    const QFont body = bodyFont();
    QCheckBox* toggle = newSwitch(title, &owner);
    auto* note = new QLabel(&owner);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    QFont small = body;
    small.setPixelSize(11);
    note->setFont(small);
    note->setForegroundRole(QPalette::PlaceholderText);
    // Lined up with the toggle's text, not its switch.
    note->setContentsMargins(SwitchBox::textStart, 0, 0, 0);
    note->hide();
    column->addWidget(toggle);
    column->addWidget(note);
    return {toggle, note};
}

} // namespace pv
