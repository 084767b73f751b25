/*
 * Stacks cards by their visible edges and builds the rows and scroll areas popovers are made of.
 * CardColumn has no QLayout: one routine, arrange(), both measures the column for its parent's
 * layout and places the cards, so the two cannot disagree. Placement happens on a resize or a
 * layout request, not when a card is added.
 */
#include "live/popovers/popover_parts.hpp"

#include "kit/tw_card.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#include <QEvent>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace pv {

CardColumn::CardColumn(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The column becomes the card's parent and so its owner. setParent() hides a widget, hence the
// explicit show().
void CardColumn::addCard(QWidget* card) {
    card->setParent(this);
    cards_.push_back(card);
    card->show();
    updateGeometry();
}

void CardColumn::clear() {
    for (QWidget* card : cards_) delete card;
    cards_.clear();
    updateGeometry();
}

// Returns the column's height at this width and moves the cards only when `place` is set. With
// shadow margins of 10, spacing 14 and a card 100 high including its shadow, the card goes to y =
// -10, its visible 80 end at 80, and the next visible edge is at 94.
int CardColumn::arrange(int width, bool place) const {
    const QMargins room = tw::TWCard::shadowMargins();
    const int outer = width + room.left() + room.right();
    int y = 0;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        QWidget* card = cards_[i];
        const int height = card->hasHeightForWidth() ? card->heightForWidth(outer) : card->sizeHint().height();
        if (place) card->setGeometry(-room.left(), y - room.top(), outer, height);
        y += height - room.top() - room.bottom();
        if (i + 1 < cards_.size()) y += spacing_;
    }
    return y;
}

int CardColumn::heightForWidth(int width) const { return arrange(width, false); }

QSize CardColumn::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, arrange(width, false)};
}

void CardColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool CardColumn::event(QEvent* event) {
    // A card's content changed size: place the cards again.
    if (event->type() == QEvent::LayoutRequest) {
        // Tells the parent layout about the new height; the cards are also placed right away
        // because no resize event follows if the column's own size stays the same.
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

TextLine* singleLine(const QString& text, const QFont& font, const tw::TWColor& color, QWidget* parent) {
    auto* line = new TextLine(font, color, false, parent);
    line->setWordWrap(false);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    line->display(text);
    return line;
}
QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The popover's black shows through the viewport and the content.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

// The returned layout has no parent yet; the caller must add it to its own layout, which then
// takes the widgets in.
QHBoxLayout* popoverHeader(QWidget* title, VorixButton* done, const QString& doneLabel, QWidget* popover) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    done->setAccessibleName(doneLabel);
    row->addWidget(done, 0, Qt::AlignVCenter);
    QObject::connect(done, &QAbstractButton::clicked, popover, &QWidget::close);
    return row;
}

} // namespace pv
