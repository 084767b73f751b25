/*
 * Restyles menu panels and frames, check boxes and plain menu separators on top of Fusion, and
 * passes everything else drawn through these two methods on to it. Colours come from the palette
 * in the style option, so the drawing follows whatever palette the widget carries. Painter changes
 * are wrapped in save and restore, because the caller goes on using the same painter.
 */
#include "kit/tw_style.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace tw {

// The proxy takes ownership of the Fusion style it is given.
TWStyle::TWStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TWStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        // Menus and drop-down lists take the palette's surface and a hairline of its mid tone: Fusion frames
        // them in the window colour made darker, which on a black window leaves the popup without an edge.
        painter->save();
        // Only the panel is filled; the frame is an outline, so it leaves what lies inside it
        // untouched.
        if (element == PE_PanelMenu) painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        painter->setPen(QPen(option->palette.color(QPalette::Mid), 1));
        painter->setBrush(Qt::NoBrush);
        // A pen one pixel wide straddles its path, so the half-pixel inset puts the line wholly on
        // the outermost pixels inside the rectangle.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette& palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    const bool hovered = enabled && (option->state & State_MouseOver);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setOpacity(enabled ? 1.0 : 0.45);
    // For a 16-pixel indicator the box runs from 1.5 to 14.5 and its outline from 1 to 15, leaving
    // a pixel free on every side.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor accent = palette.color(QPalette::Highlight);
    // Hovering colours only the outline; the fill changes only when the box is checked or partly
    // checked.
    painter->setPen(QPen(on || partly || hovered ? accent : palette.color(QPalette::Mid), 1.0));
    painter->setBrush(on || partly ? accent : palette.color(QPalette::Base));
    painter->drawRoundedRect(box, 3, 3);

    QPen mark(palette.color(QPalette::HighlightedText), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    // The partial state is tested first, so it wins over the checked one; an unchecked box gets no
    // mark.
    if (partly) {
        painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                          QPointF(box.right() - box.width() * 0.25, box.center().y()));
    } else if (on) {
        QPainterPath tick;
        // The points are fractions of the box, so the tick scales with the indicator: down to its
        // low point at 0.42 across, then up to the right.
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        painter->drawPath(tick);
    }
    painter->restore();
}

void TWStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The cast yields null for options of another type, so it is tested before its fields are
    // read. Separators with a text stay with Fusion, which draws their title.
    if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Separator || !item->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    constexpr int inset = 10;
    // In an item 200 wide the line is 180 long and starts 10 in.
    painter->fillRect(QRect(item->rect.left() + inset, item->rect.center().y(), item->rect.width() - 2 * inset, 1),
                      item->palette.color(QPalette::Mid));
}

} // namespace tw
