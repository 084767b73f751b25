/*
 * Stacks widgets vertically by hand instead of through a Qt layout. One routine, arrange, both
 * measures and places, so the height reported to the parent and the positions given to the
 * sections come from the same arithmetic. It places on a resize, on a layout request from a
 * section and when the alignment changes; the size queries run it without moving anything.
 */
#include "diagnosis/report_column.hpp"

#include "kit/tw_card.hpp"

#include <QEvent>

#include <algorithm>

namespace pv {

ReportColumn::ReportColumn(int spacing, int inset, int maximumWidth, QWidget* parent)
    : QWidget(parent), spacing_(spacing), inset_(inset), maximumWidth_(maximumWidth) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Adding does not place the section; that waits for the next placing run of arrange. Entries are
// never taken out of the list, so a section must live as long as the column; hide it to leave it
// out.
void ReportColumn::addSection(QWidget* section, std::optional<int> spacingBefore) {
    section->setParent(this);
    sections_.push_back({section, false, spacingBefore});
}

void ReportColumn::addCard(QWidget* card, std::optional<int> spacingBefore) {
    card->setParent(this);
    sections_.push_back({card, true, spacingBefore});
}

void ReportColumn::setLeading(bool leading) {
    leading_ = leading;
    // The width has not changed, so no resize event would place the sections again. The height
    // does not depend on the alignment.
    arrange(width(), true);
}

int ReportColumn::arrange(int width, bool place) const {
    const QMargins room = tw::TWCard::shadowMargins();
    // With an inset of 40 and a maximum of 900, a width of 1000 gives a column of 900 starting at
    // 50, or at 40 when leading. A width of 60 gives 0, not a negative column.
    const int column = std::max(0, std::min(maximumWidth_, width - 2 * inset_));
    const int left = leading_ ? inset_ : (width - column) / 2;
    int y = inset_;
    bool first = true;
    for (const Section& section : sections_) {
        QWidget* widget = section.widget;
        // A hidden section adds neither height nor gap, and the first visible one has no gap above
        // it.
        if (widget->isHidden()) continue;
        if (!first) y += section.spacingBefore.value_or(spacing_);
        first = false;
        const int outer = section.card ? column + room.left() + room.right() : column;
        const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(outer) : widget->sizeHint().height();
        // A section of fixed height keeps it: the gap below it stays the column's.
        const int height = std::clamp(wanted, widget->minimumHeight(), widget->maximumHeight());
        if (section.card) {
            if (place) widget->setGeometry(left - room.left(), y - room.top(), outer, height);
            // Just the card's visible part moves y on; its shadow room lies over the gaps above
            // and below.
            y += height - room.top() - room.bottom();
        } else {
            if (place) widget->setGeometry(left, y, outer, height);
            y += height;
        }
    }
    return y + inset_;
}

int ReportColumn::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize ReportColumn::sizeHint() const {
    // Before the first sizing the width may be 0, so the full column with its insets is measured
    // instead.
    const int width = this->width() > 0 ? this->width() : maximumWidth_ + 2 * inset_;
    return {width, arrange(width, false)};
}

QSize ReportColumn::minimumSizeHint() const {
    return {2 * inset_ + 200, 0};
}

void ReportColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool ReportColumn::event(QEvent* event) {
    // A section's content changed size (a group opened, a band re-arranged): place the sections again.
    if (event->type() == QEvent::LayoutRequest) {
        // Tells the parent's layout that the height may have changed. The sections are placed at
        // once as well, because an unchanged size brings no resize event.
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

} // namespace pv
