#pragma once

// One line of text that ends in "…" where it gets less room than it needs, instead of being cut mid-letter
// or widening what holds it (a list row, an inspector line). It asks for no width of its own; its text, as
// read by tests and screen readers, stays whole.

#include "kit/tw_color.hpp"

#include <QLabel>

#include <optional>

namespace pv {

class ElidedLine : public QLabel {
public:
    // No font: the font in effect around the line.
    ElidedLine(std::optional<QFont> font, const tw::TWColor& color, QWidget* parent = nullptr);

    // Sets the text unless it already shows it.
    void display(const QString& text);
    // What the line draws in its current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pv
