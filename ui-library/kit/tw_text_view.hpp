#pragma once

// The common ground of the kit's text views: a rich-text document built from the palette in force,
// wrapped to the width the layout gives and always shown at its full height (never cut). The document
// is rebuilt whenever the palette in force has changed since it was last built.

#include "kit/tw_palette.hpp"

#include <QTextDocument>
#include <QWidget>
#include <optional>

namespace tw {

class TWTextView : public QWidget {
public:
    // How multi-line text is aligned: leading (the default) or centred.
    void setTextAlignment(Qt::Alignment alignment);

    // The document as it is drawn now (built from the current palette).
    const QTextDocument& document() const;

    // The distance from the top to the first line's baseline when laid out `width` wide.
    double firstBaseline(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit TWTextView(QWidget* parent);
    // Fills the empty document for `palette`.
    virtual void build(QTextDocument& document, const TWPalette& palette) const = 0;
    // The text changed: rebuild on next use.
    void invalidate();

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    mutable QTextDocument document_;
    mutable std::optional<TWPalette> builtFor_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace tw
