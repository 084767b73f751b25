#pragma once

// One wrapping line of text in a fixed font and colour, optionally selectable with the pointer. Setting the
// text it already shows does nothing, so a view that refreshes every sampling pass lays out only what
// changed. The height it needs is remembered at the widths last asked (MeasuredLabel). It breaks between
// words, and inside a word only where one word (a path, a URL) is wider than the whole line: a label breaks
// at word boundaries only and lets such a word run past its edge, where it is cut off. (A selectable line
// keeps the label's own breaking, which its selection follows.)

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

protected:
    int measureHeight(int width) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool breaksWords() const;
    // The text with a line break wherever it wraps at `width`.
    QString brokenAt(int width) const;

    struct Broken {
        int width = -1;
        QString text;
        QFont font;
        QString lines;
    };
    mutable Broken broken_;
};

QString qText(std::string_view text);

} // namespace pv
