#pragma once

// A menu in the application's dark theme. A menu is a window of its own, so it takes the theme explicitly, as
// sheets and popovers do; what is disabled reads dimmed, and its rules are drawn in the divider colour (the
// base style draws them in a darker shade of the surface, which on black is no rule at all).

#include <QMenu>

namespace pv {

class DarkMenu : public QMenu {
public:
    explicit DarkMenu(QWidget* parent);
    DarkMenu(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pv
