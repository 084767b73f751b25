/*
 * Lays out a page as a header above a scrolling content area. The header has no layout of its own:
 * place() works out the rectangles and the height for a given width, and both the size functions
 * and resizeEvent() go through it, so the height asked of a parent layout matches what is then
 * set. The page's column gives the header its height and the scroll area the rest.
 */
#include "dashboard/tw_page_header.hpp"

#include "kit/tw_accessibility.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_rule.hpp"
#include "kit/tw_text.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {

TWPageHeader::TWPageHeader(const QString& title, std::optional<QString> description, QWidget* actions, QWidget* parent)
    : QWidget(parent) {
    block_ = new QWidget(this);
    auto* block = new QVBoxLayout(block_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    title_ = new TWDisplay(title, std::nullopt, titleSize, block_);
    twAccessibleRole(title_, QAccessible::Heading);
    block->addWidget(title_);
    if (description) {
        description_ = new TWText(*description, TWTextStyle(TWFace::sans, 14).muted(), block_);
        block->addWidget(description_);
    }
    if (actions) {
        actions_ = actions;
        // The header owns the actions widget from here on and deletes it with its other children.
        actions_->setParent(this);
    }
    rule_ = new TWRule(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this flag a parent layout would not ask heightForWidth(), and a title block that
    // grows taller when narrow would not get its height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Padding 32 beside, 30 above, 22 below; the title block on the leading side and the actions on the
// trailing side, both on the bottom line, at least 16 apart.
TWPageHeader::Placement TWPageHeader::place(int width) const {
    constexpr int side = 32, top = 30, bottom = 22, gap = 16;
    Placement p;
    QSize actions(0, 0);
    if (actions_) {
        // What a layout would give it: its size hint within its minimum and maximum sizes.
        const QSize hint = actions_->sizeHint();
        actions = (hint.isValid() ? hint : actions_->minimumSize()).expandedTo(actions_->minimumSize()).boundedTo(actions_->maximumSize());
    }
    // A width too small for the padding and the actions leaves 0 for the block, never a negative
    // width.
    const int room = std::max(0, width - 2 * side - (actions_ ? gap + actions.width() : 0));
    const int blockWidth = std::min(room, block_->sizeHint().width());
    const int blockHeight = block_->heightForWidth(blockWidth);
    const int inner = std::max(blockHeight, actions.height());
    // At width 800, with a 400 x 50 block and 120 x 32 actions, the room is 600, so the block
    // keeps its 400 and sits at (32, 30). The actions sit at (648, 48), both end at y = 80, and
    // the height is 102.
    p.block = QRect(side, top + inner - blockHeight, blockWidth, blockHeight);
    if (actions_) p.actions = QRect(width - side - actions.width(), top + inner - actions.height(), actions.width(), actions.height());
    p.height = top + inner + bottom;
    return p;
}

int TWPageHeader::heightForWidth(int width) const { return place(width).height; }

QSize TWPageHeader::sizeHint() const {
    // The 64 and 16 repeat the two sides and the gap in place() and must change with them.
    // place(0) serves only to get the actions' size, which does not depend on the width.
    const int w = 64 + block_->sizeHint().width() + (actions_ ? 16 + place(0).actions.width() : 0);
    return {w, heightForWidth(w)};
}

QSize TWPageHeader::minimumSizeHint() const { return {64, heightForWidth(64)}; }

void TWPageHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const Placement p = place(width());
    block_->setGeometry(p.block);
    if (actions_) actions_->setGeometry(p.actions);
    // Laid over the bottom edge.
    rule_->setGeometry(0, height() - 1, width(), 1);
    rule_->raise();
}

TWPage::TWPage(const QString& title, std::optional<QString> description, QWidget* actions, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new TWPageHeader(title, std::move(description), actions, this);
    column->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so the content is laid out anew on a resize
    // and scrolls only vertically.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* padded = new QVBoxLayout(inner);
    padded->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    // The layout below makes the content a child of `inner`, and the scroll area takes over
    // `inner`, so the page owns both. A null content becomes an empty widget.
    content_ = content ? content : new QWidget;
    padded->addWidget(content_, 0, Qt::AlignTop);
    padded->addStretch(1);
    // Qt wants the widget's layout in place before this call; with one added later the widget
    // would not show.
    scroll_->setWidget(inner);
    column->addWidget(scroll_, 1);
}

} // namespace tw
