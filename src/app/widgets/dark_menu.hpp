#pragma once

// A menu in the application's dark theme. A menu is a window of its own, so it takes the theme explicitly, as
// sheets and popovers do; what is disabled reads dimmed. (Its dividers come from the application's style.)

#include <QMenu>

namespace pv {

class DarkMenu : public QMenu {
public:
    explicit DarkMenu(QWidget* parent);
    DarkMenu(const QString& title, QWidget* parent);
};

} // namespace pv
