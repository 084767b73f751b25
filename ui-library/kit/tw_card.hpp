#pragma once

// A bordered, softly shadowed container with rounded corners. Its content goes into contentLayout(),
// inset by the padding; the card takes the full width it is given. The widget keeps room around the
// card for the shadow (shadowMargins()), so the shadow is never cut by the card's own edges.

#include "kit/tw_shadow.hpp"

#include <QWidget>

class QVBoxLayout;

namespace tw {

struct TWPalette;

class TWCard : public QWidget {
public:
    explicit TWCard(double padding, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return layout_; }
    double padding() const { return padding_; }

    // The card's own shape inside the widget, and its corner radius under the palette in force.
    QRectF cardRect() const;
    double cornerRadius() const;
    static double cornerRadius(const TWPalette& palette);
    static TWShadow shadow(const TWPalette& palette);
    static QMargins shadowMargins();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double padding_;
    QVBoxLayout* layout_;
};

} // namespace tw
