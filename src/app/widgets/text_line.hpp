#pragma once

// One wrapping line of text in a fixed font and colour, optionally selectable with the pointer. Setting the
// text it already shows does nothing, so a view that refreshes every sampling pass lays out only what
// changed. The height it needs at a width is kept for the last two widths asked: a layout asks the same
// question several times while it arranges, and a wrapped label measures its whole text for each answer.

#include "kit/tw_color.hpp"

#include <QLabel>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

class TextLine : public QLabel {
public:
    // No font: the font in effect around the line.
    TextLine(std::optional<QFont> font, const tw::TWColor& color, bool selectable = false, QWidget* parent = nullptr);

    void display(const QString& text);
    void display(std::string_view text);
    // Shows `text` and is visible exactly when `visible`.
    void display(std::string_view text, bool visible);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Measured {
        int width = -1;
        int height = 0;
        QString text;
        int margin = 0;
        int indent = 0;
        bool wordWrap = false;
    };
    mutable Measured measured_[2];
    mutable int nextMeasured_ = 0;
};

QString qText(std::string_view text);

} // namespace pv
