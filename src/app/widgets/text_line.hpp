#pragma once

// One wrapping line of text in a fixed font and colour, optionally selectable with the pointer. Setting the
// text it already shows does nothing, so a view that refreshes every sampling pass lays out only what
// changed. The height it needs is remembered at the widths last asked (MeasuredLabel).

#include "kit/tw_color.hpp"
#include "widgets/measured_label.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pv {

class TextLine : public MeasuredLabel {
public:
    // No font: the font in effect around the line.
    TextLine(std::optional<QFont> font, const tw::TWColor& color, bool selectable = false, QWidget* parent = nullptr);

    void display(const QString& text);
    void display(std::string_view text);
    // Shows `text` and is visible exactly when `visible`.
    void display(std::string_view text, bool visible);
};

QString qText(std::string_view text);

} // namespace pv
