/*
 * Builds a card that holds a heading, a dividing line and the caller's content in one box layout,
 * and turns that layout between row and column as the width changes. The constructor assembles the
 * pieces and makes the first arrangement; after that each resize event hands its new width to the
 * same arranging step. That step measures the width against what the content needs now and touches
 * the layout only when the answer differs from the last one.
 */
#include "diagnosis/triage_band.hpp"

#include "diagnosis/report_look.hpp"
#include "kit/tw_card.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/text_line.hpp"
#include "widgets/tinted_display.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QResizeEvent>

#include <algorithm>

namespace pv {

TriageBand::TriageBand(const QString& label, const QString& subtitle, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new tw::TWCard(padding, this);
    outer->addWidget(card_);

    auto* arrangementHost = new QWidget(card_);
    arrangement_ = new QBoxLayout(QBoxLayout::LeftToRight, arrangementHost);
    arrangement_->setContentsMargins(0, 0, 0, 0);
    // The band may be made narrower than its side-by-side arrangement; it stacks then.
    arrangement_->setSizeConstraint(QLayout::SetNoConstraint);
    // The arrangement takes the card's whole width, not its own preferred one.
    card_->contentLayout()->setAlignment(Qt::Alignment());
    card_->contentLayout()->addWidget(arrangementHost);

    QBoxLayout* headingColumn = nullptr;
    heading_ = report_look::column(headingColumn, headingSpacing, arrangementHost);
    label_ = new TintedDisplay(label, labelSize, PulseTheme::secondaryInk, heading_);
    // Read out in capitals, whatever case the palette draws the label in.
    label_->setAccessibleName(label);
    headingColumn->addWidget(label_);
    subtitle_ = new TextLine(TextStyles::caption(), report_look::secondary(), false, heading_);
    subtitle_->display(subtitle);
    headingColumn->addWidget(subtitle_);

    divider_ = report_look::divider(Qt::Vertical);
    content_->setParent(arrangementHost);
    arrangement_->addWidget(heading_);
    arrangement_->addWidget(divider_);
    arrangement_->addWidget(content_, 1);
    horizontal_ = false; // so the first arrangement below takes effect
    // The larger of the two widths always meets the row condition, so a new band starts side by
    // side even before it has a real size; the first resize then corrects it.
    arrange(std::max(width(), horizontalWidthNeeded(content_)));
}

// Adds up everything a row takes from left to right. Without the shadow margins that is 2 * 24 +
// 124 + 2 * 24 + 1 = 221 px around the content: 541 px for content that needs 320 or less, 621 px
// for content that needs 400.
int TriageBand::horizontalWidthNeeded(const QWidget* content) {
    const QMargins shadow = tw::TWCard::shadowMargins();
    const int contentWidth = std::max(contentMinimumWidth, content->minimumSizeHint().width());
    return shadow.left() + shadow.right() + 2 * padding + headingWidth + 2 * rowSpacing + 1 + contentWidth;
}

void TriageBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void TriageBand::arrange(int width) {
    const bool row = width >= horizontalWidthNeeded(content_);
    // Most resizes stop here; going on would invalidate the layout each time for nothing.
    if (row == horizontal_) return;
    horizontal_ = row;
    arrangement_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    arrangement_->setSpacing(row ? rowSpacing : stackSpacing);
    if (row) {
        heading_->setFixedWidth(headingWidth);
        divider_->setFixedWidth(1);
        divider_->setMinimumHeight(0);
        divider_->setMaximumHeight(QWIDGETSIZE_MAX);
        divider_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        heading_->setMinimumWidth(0);
        heading_->setMaximumWidth(QWIDGETSIZE_MAX);
        divider_->setMinimumWidth(0);
        divider_->setMaximumWidth(QWIDGETSIZE_MAX);
        divider_->setFixedHeight(1);
        divider_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // In a row the line has no alignment, so it runs the full height while the heading and content
    // stay at the top; stacked, both fill the width.
    arrangement_->setAlignment(heading_, row ? Qt::AlignTop | Qt::AlignLeading : Qt::Alignment());
    arrangement_->setAlignment(content_, row ? Qt::AlignTop : Qt::Alignment());
    updateGeometry();
}

} // namespace pv
