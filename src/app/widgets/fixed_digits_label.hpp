#pragma once

// A one-line reading whose digits take equal widths, so times and counts line up from row to row, drawn in
// one font and colour and aligned within the width it gets.

#include "kit/tw_color.hpp"

#include <QWidget>

namespace pv {

class FixedDigitsLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    FixedDigitsLabel(const QString& text, const QFont& font, const tw::TWColor& color, Qt::Alignment alignment,
                     QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Setting the text it already shows does nothing, so a reading refreshed every pass lays out only changes.
    void setText(const QString& text);
    const tw::TWColor& color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    tw::TWColor color_;
    Qt::Alignment alignment_;
};

} // namespace pv
