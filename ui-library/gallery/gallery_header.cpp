/*
 * Provides the title block, the filled image and the re-themed section. The header keeps its texts
 * in an inner block and works out that block's rectangle in one method, which serves both the
 * height it reports and the placement on resize. The section keeps a palette of its own, derived
 * from its parent's, and compares the two again on parent changes, on showing and on painting.
 */
#include "gallery/gallery_header.hpp"

#include "gallery/tw_device.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_lede.hpp"
#include "kit/tw_theme.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

GalleryHeader::GalleryHeader(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent,
                             std::optional<QString> lede, double size, Qt::AlignmentFlag alignment, QWidget* parent)
    : QWidget(parent) {
    const bool centred = alignment == Qt::AlignHCenter || alignment == Qt::AlignCenter;
    const Qt::Alignment side = centred ? Qt::AlignHCenter
                               : (alignment == Qt::AlignTrailing || alignment == Qt::AlignRight) ? Qt::AlignRight
                                                                                                : Qt::AlignLeft;
    // Lines are centred only in a centred block; a trailing block keeps its lines leading.
    const Qt::Alignment lines = centred ? Qt::AlignHCenter : Qt::AlignLeft;
    side_ = side;
    block_ = new QWidget(this);
    auto* stack = new QVBoxLayout(block_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The gap below the eyebrow is added in this branch, and the one above the lede in its own, so
    // an absent text leaves no empty space.
    if (eyebrow) {
        eyebrow_ = new TWEyebrow(*eyebrow, block_);
        eyebrow_->setTextAlignment(lines);
        stack->addWidget(eyebrow_, 0, side);
        stack->addSpacing(14);
    }
    title_ = new TWDisplay(title, std::move(accent), size, block_);
    title_->setTextAlignment(lines);
    stack->addWidget(title_, 0, side);
    if (lede) {
        stack->addSpacing(18);
        lede_ = new TWLede(*lede, block_);
        lede_->setTextAlignment(lines);
        stack->addWidget(lede_, 0, side);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect GalleryHeader::blockGeometry(int width) const {
    // As wide as its longest line wants, within the offered width and never past 640.
    const int w = std::max(0, std::min({width, maximumWidth, block_->sizeHint().width()}));
    const int h = block_->heightForWidth(w);
    // Offered 1000 with a block that wants 800, w is 640 and x is 180 centred, 360 trailing and 0
    // leading.
    const int x = side_ & Qt::AlignHCenter ? (width - w) / 2 : side_ & Qt::AlignRight ? width - w : 0;
    return {x, 0, w, h};
}

int GalleryHeader::heightForWidth(int width) const { return blockGeometry(width).height(); }

QSize GalleryHeader::sizeHint() const {
    const int w = std::min(maximumWidth, block_->sizeHint().width());
    return {w, block_->heightForWidth(w)};
}

// The height is left at 0 because it depends on the width; heightForWidth() gives the real one.
QSize GalleryHeader::minimumSizeHint() const { return {block_->minimumSizeHint().width(), 0}; }

void GalleryHeader::resizeEvent(QResizeEvent*) { block_->setGeometry(blockGeometry(width())); }

FillImage::FillImage(std::optional<QImage> image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    twAccessibleHidden(this);
}

void FillImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    // An image that is given but null is treated like no image and gets the gradient.
    if (image_ && !image_->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // fillSource() picks the centred part of the image that has the frame's proportions, so
        // the picture is cropped and not distorted.
        painter.drawImage(QRectF(rect()), *image_, TWDevice::fillSource(QSizeF(image_->size()), QSizeF(size())));
        return;
    }
    const TWPalette palette = paletteOf(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, palette.brandSoft.toQColor());
    gradient.setColorAt(1, palette.brand.opacity(palette.brand.alpha * 0.85).toQColor());
    painter.fillRect(rect(), gradient);
}

DerivedPaletteSection::DerivedPaletteSection(Derive derive, QWidget* parent) : QWidget(parent), derive_(derive) {
    // Called directly because the base constructor sets the parent before this class's event() can
    // receive anything. derive_ must already be set.
    follow();
}

TWPalette DerivedPaletteSection::derivedPalette() const { return paletteOf(this); }

void DerivedPaletteSection::follow() {
    // Starts from the parent's palette, not the section's own; otherwise each call would apply the
    // derivation to its own result.
    const TWPalette wanted = (paletteOf(parentWidget()).*derive_)();
    // Equal palettes alone are not enough to skip: the section must also hold the property itself,
    // since a match could come from the palette around it. Returning early also keeps an unchanged
    // section from being themed again with each call.
    if (property("twPalette").isValid() && paletteOf(this) == wanted) return;
    applyTheme(this, wanted);
}

bool DerivedPaletteSection::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) follow();
    return QWidget::event(event);
}

void DerivedPaletteSection::paintEvent(QPaintEvent*) {
    // The host may have re-themed the page around the section since it was last drawn.
    if ((paletteOf(parentWidget()).*derive_)() != paletteOf(this))
        QTimer::singleShot(0, this, [this] { follow(); });
}

} // namespace tw
