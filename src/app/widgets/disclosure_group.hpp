#pragma once

// A titled group whose body shows only while it is expanded: a flat toggle with a turning arrow and the
// title, and the body below it. It starts collapsed.

#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

namespace pv {

class DisclosureGroup : public QWidget {
public:
    // Takes `body` as its child.
    DisclosureGroup(const QString& title, QWidget* body, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    bool isExpanded() const;
    void setExpanded(bool expanded);
    // Runs `fill` once, when the group first opens (at once if it is open already): a body that is costly
    // to build and starts closed is then built only if someone looks at it.
    void fillWhenFirstOpened(std::function<void()> fill);
    QToolButton* toggle() const { return toggle_; }
    QWidget* body() const { return body_; }

private:
    QToolButton* toggle_ = nullptr;
    QWidget* body_ = nullptr;
};

} // namespace pv
