#pragma once

// Texts whose look comes from the palette in force: a face role of the palette (display, text, sans or
// mono), a size in logical pixels, a weight, a colour role, letter spacing and a case rule, each read
// when the text is drawn. TWText wraps to the width it is given and is always shown whole; TWLabel keeps
// one line and elides what does not fit.

#include "kit/tw_palette.hpp"
#include "kit/tw_text_view.hpp"

#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>

namespace tw {

enum class TWFace { display, text, sans, mono };

struct TWTextStyle {
    TWTextStyle(TWFace face, double size) : face(face), size(size) {}

    TWFace face = TWFace::sans;
    double size = 13;
    std::optional<QFont::Weight> weight;
    // Colour by the palette; none: the palette's foreground (what a text without a colour of its own
    // shows under the theme).
    std::function<TWColor(const TWPalette&)> color;
    // Absolute letter spacing by the palette; none: 0.
    std::function<double(const TWPalette&)> tracking;
    // The text as shown by the palette (case rules); none: verbatim.
    std::function<QString(const TWPalette&, const QString&)> shown;
    double lineSpacing = 0;
    // Digits in fixed-width slots (one-line labels only).
    bool tabularDigits = false;

    // Copies with one property set.
    TWTextStyle withWeight(QFont::Weight value) const;
    TWTextStyle withColor(std::function<TWColor(const TWPalette&)> value) const;
    TWTextStyle muted() const; // the palette's muted foreground
    TWTextStyle withTracking(std::function<double(const TWPalette&)> value) const;
    TWTextStyle withTracking(double value) const;
    TWTextStyle withShown(std::function<QString(const TWPalette&, const QString&)> value) const;
    TWTextStyle withLineSpacing(double value) const;

    QString family(const TWPalette& palette) const;
    QFont font(const TWPalette& palette) const;
    QColor colorIn(const TWPalette& palette) const;
    QString textIn(const TWPalette& palette, const QString& text) const;
};

// Case rules the kit's widgets share.
QString twUiCase(const TWPalette& palette, const QString& text);      // lower case when uiLowercase
QString twDisplayCase(const TWPalette& palette, const QString& text); // lower case when displayLowercase

class TWText : public TWTextView {
public:
    TWText(QString text, TWTextStyle style, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(QString text);
    const TWTextStyle& style() const { return style_; }

protected:
    void build(QTextDocument& document, const TWPalette& palette) const override;

private:
    QString text_;
    TWTextStyle style_;
};

class TWLabel : public QWidget {
    Q_OBJECT

public:
    TWLabel(QString text, TWTextStyle style, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(QString text);
    // What is drawn now: the text in its case, elided to the width.
    QString shownText() const;
    QFont currentFont() const;
    QColor currentColor() const;
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    TWTextStyle style_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace tw
