/*
 * Lays two widgets side by side while their ideal widths fit, and stacks them otherwise. Each
 * resize calls arrange(), which flips the direction of a single box layout when the answer
 * changes; that direction is also the record of the present arrangement.
 */
#include "widgets/fitting_row.hpp"

#include <QBoxLayout>

#include <algorithm>

namespace pv {

FittingRow::FittingRow(QWidget* first, int firstStretch, QWidget* second, int rowSpacing, int columnSpacing,
                       Qt::Alignment rowAlignment, QWidget* parent)
    : QWidget(parent), first_(first), second_(second), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)),
      rowSpacing_(rowSpacing), columnSpacing_(columnSpacing), rowAlignment_(rowAlignment) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(rowSpacing_);
    // A window made of this row alone may still be made narrower than the side-by-side arrangement.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    layout_->addWidget(first_, firstStretch, rowAlignment_);
    layout_->addWidget(second_, 0, rowAlignment_);
}

bool FittingRow::sideBySide() const {
    return layout_->direction() == QBoxLayout::LeftToRight;
}

int FittingRow::idealWidth(const QWidget* widget) {
    return std::max(widget->minimumWidth(), widget->sizeHint().width());
}

QSize FittingRow::minimumSizeHint() const {
    const QSize a = first_->minimumSizeHint().expandedTo(first_->minimumSize());
    const QSize b = second_->sizeHint();
    // The wider of the two, not their sum, even while side by side: a parent can then shrink the
    // row far enough for arrange() to stack it.
    const int width = std::max(a.width(), b.width());
    return {width, sideBySide() ? std::max(a.height(), b.height()) : a.height() + columnSpacing_ + b.height()};
}

void FittingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void FittingRow::arrange() {
    // With ideal widths of 200 and 90 and a row spacing of 10 the row needs 300: at 300 it is side
    // by side, at 299 stacked.
    const bool row = idealWidth(first_) + rowSpacing_ + idealWidth(second_) <= width();
    if (row == sideBySide()) return;
    layout_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setSpacing(row ? rowSpacing_ : columnSpacing_);
    // Stacked, the first takes the whole width and the second its own, at the leading edge.
    layout_->setAlignment(first_, row ? rowAlignment_ : Qt::Alignment());
    layout_->setAlignment(second_, row ? rowAlignment_ : Qt::Alignment(Qt::AlignLeading));
    // The minimum height depends on the arrangement, so the parent layout has to ask for it again.
    updateGeometry();
}

} // namespace pv
