/*
 * Builds a collapsible group from a checkable tool button and a body widget. The button's checked
 * state is the one record of being open: its toggled signal calls setExpanded(), which brings the
 * arrow and the body in line. A filler passed to fillWhenFirstOpened() listens to the same signal.
 */
#include "widgets/disclosure_group.hpp"

#include <QToolButton>
#include <QVBoxLayout>

namespace pv {

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* body, QWidget* parent)
    : QWidget(parent), body_(body) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    toggle_ = new QToolButton(this);
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setText(title);
    toggle_->setCursor(Qt::PointingHandCursor);
    // An open group is shown by its arrow alone, not by the panel of a pressed button.
    QPalette colours = toggle_->palette();
    colours.setColor(QPalette::Button, Qt::transparent);
    toggle_->setPalette(colours);
    column->addWidget(toggle_, 0, Qt::AlignLeft);
    column->addWidget(body_);
    body_->setVisible(false);
    connect(toggle_, &QToolButton::toggled, this, &DisclosureGroup::setExpanded);
}

void DisclosureGroup::setTitle(const QString& title) {
    if (toggle_->text() != title) toggle_->setText(title);
}

bool DisclosureGroup::isExpanded() const {
    return toggle_->isChecked();
}

void DisclosureGroup::setExpanded(bool expanded) {
    // setChecked() emits toggled, which calls this method again. The nested call finds the states
    // equal and only sets the arrow and the body, so the recursion ends there.
    if (toggle_->isChecked() != expanded) toggle_->setChecked(expanded);
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(expanded);
}

void DisclosureGroup::fillWhenFirstOpened(std::function<void()> fill) {
    if (isExpanded()) {
        fill();
        return;
    }
    // Connected to the body, so the filling goes with what it fills.
    connect(toggle_, &QToolButton::toggled, body_, [fill = std::move(fill), filled = false](bool open) mutable {
        if (!open || filled) return;
        // Set before the call, so a fill that itself closes and reopens the group does not run a
        // second time.
        filled = true;
        fill();
    });
}

} // namespace pv
