#pragma once

// Pieces the gallery's sections share: the title block (eyebrow, display title with its accent, lede),
// at most 640 px wide and placed at the leading side, the middle or the trailing side of the width it is
// offered; an image that fills its frame (or the brand gradient without one); and a section that shows
// its contents in a palette derived from the one around it.

#include "kit/tw_palette.hpp"

#include <QImage>
#include <QWidget>
#include <optional>

namespace tw {

class TWDisplay;
class TWEyebrow;
class TWLede;

class GalleryHeader : public QWidget {
public:
    // `alignment`: Qt::AlignLeading, AlignHCenter or AlignTrailing.
    GalleryHeader(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent,
                  std::optional<QString> lede, double size, Qt::AlignmentFlag alignment, QWidget* parent = nullptr);

    static constexpr int maximumWidth = 640;
    QWidget* block() const { return block_; }
    // The block's width and place when the header is `width` wide.
    QRect blockGeometry(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    TWEyebrow* eyebrow() const { return eyebrow_; }
    TWDisplay* title() const { return title_; }
    TWLede* lede() const { return lede_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Qt::Alignment side_;
    QWidget* block_;
    TWEyebrow* eyebrow_ = nullptr;
    TWDisplay* title_ = nullptr;
    TWLede* lede_ = nullptr;
};

class FillImage : public QWidget {
public:
    explicit FillImage(std::optional<QImage> image, QWidget* parent = nullptr);
    const std::optional<QImage>& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
};

// A section drawn in `derive(palette around it)`: re-derived when it is placed under another parent,
// shown, or finds the palette around it changed.
class DerivedPaletteSection : public QWidget {
public:
    using Derive = TWPalette (TWPalette::*)() const;
    DerivedPaletteSection(Derive derive, QWidget* parent);
    // The palette its contents are drawn in now.
    TWPalette derivedPalette() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void follow();

private:
    Derive derive_;
};

} // namespace tw
