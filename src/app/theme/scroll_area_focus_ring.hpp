#pragma once

// The focus ring of a list, a table, a text area or a scroll area that is a stop of its own: drawn round the
// area's viewport (inside its header and scroll bars), over the rows and the widgets that stand in them, so
// the keyboard's place shows on an empty list as on a full one. An area paints on its viewport and lets row
// widgets cover that, so the ring is a layer of its own on top, which takes no pointer and no focus. An
// area that is no stop never shows it.

#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;

namespace pv {

class ScrollAreaFocusRing : public QWidget {
    Q_OBJECT
public:
    // Puts the ring on `area`, once however often it is asked.
    static void attach(QAbstractScrollArea* area);
    static void detach(QAbstractScrollArea* area);
    static ScrollAreaFocusRing* of(const QAbstractScrollArea* area);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScrollAreaFocusRing(QAbstractScrollArea* area);
    QAbstractScrollArea* area_;
    QPointer<QWidget> viewport_;
};

} // namespace pv
