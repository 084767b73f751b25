#pragma once

// A tinted capsule with a coloured dot and a short monospaced label, all in the tone's colour.

#include "kit/tw_palette.hpp"

#include <QWidget>

namespace tw {

class TWStatusPill : public QWidget {
public:
    enum class Tone { neutral, success, danger, warning, brand };

    TWStatusPill(QString text, Tone tone, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    Tone tone() const { return tone_; }
    void setText(QString text);
    void setTone(Tone tone);

    static TWColor toneColor(Tone tone, const TWPalette& palette);
    static constexpr int dotSize = 5;
    static constexpr int spacing = 5;
    static constexpr int horizontalInset = 8;
    static constexpr int verticalInset = 3;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString text_;
    Tone tone_;
};

} // namespace tw
