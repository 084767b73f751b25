#pragma once

// A popover of the live pages: a fixed-size popup window on the page's black, with a hairline edge, attached
// to the control that opened it and kept on the screen. Escape and a click outside close it, like its own
// "Done" button; it says when it has closed, so the page can clear its flag.

#include <QWidget>

namespace pv {

class LivePopover : public QWidget {
    Q_OBJECT
public:
    LivePopover(QSize size, QWidget* parent = nullptr);

    // Shows the popover below `anchor` (above it when the screen has no room below), its trailing edge on
    // the anchor's trailing edge as far as the screen allows.
    void popUp(QWidget* anchor);
    // Where popUp() puts a popover of `size` for an anchor at `anchor` (global) on a screen area `screen`.
    static QPoint placement(QSize size, const QRect& anchor, const QRect& screen);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pv
