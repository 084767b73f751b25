#pragma once

// Hover help: besides the system tooltip, an element marked with visibleHelp() shows a bubble right under
// itself while the pointer rests on it, drawn by the HelpOverlay of the nearest page container above it.
// The overlay takes no pointer events, so the element underneath stays hoverable and clickable.

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace pv {

// Where the bubble goes in a container `containerWidth` wide, for an element with `bounds` in the
// container's coordinates: width W - 24 within 0...270, lined up with the element's leading or trailing
// edge, kept 12 from both container edges where it fits, 9 below the element.
struct HelpBubbleGeometry {
    static constexpr double maximumWidth = 270;
    static constexpr double margin = 12;
    static constexpr double gap = 9;
    static double width(double containerWidth);
    static QPointF origin(double containerWidth, const QRectF& bounds, bool leading);
};

class HelpOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers `container` and stays above its other children.
    explicit HelpOverlay(QWidget* container);

    // The hovered element reports itself; a later report replaces an earlier one.
    void show(QWidget* element, const QString& text, bool leading);
    // The element stopped being hovered (or left the screen); nothing happens for another element.
    void clear(QWidget* element);

    bool showing() const { return !element_.isNull(); }
    // The bubble's frame in the overlay's coordinates (empty when nothing shows).
    QRectF bubbleFrame() const;
    QString text() const { return text_; }

    // The overlay of the nearest container above `widget`, or none.
    static HelpOverlay* of(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* widget, bool on);
    QFont bubbleFont() const;

    QPointer<QWidget> element_;
    QString text_;
    bool leading_ = true;
};

// Gives `element` its tooltip and, inside a container with a HelpOverlay, the bubble; a later call replaces
// the earlier help.
void visibleHelp(QWidget* element, const QString& text, bool leading = true);

} // namespace pv
