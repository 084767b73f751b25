#include "widgets/dark_menu.hpp"

#include "theme/pulse_theme.hpp"

#include <QPainter>

namespace pv {

namespace {

void darken(QMenu* menu) {
    pulseTheme(menu);
    QPalette dimmed = menu->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dimmed.setColor(QPalette::Disabled, role, PulseTheme::secondaryInk.opacity(0.45).toQColor());
    menu->setPalette(dimmed);
}

} // namespace

DarkMenu::DarkMenu(QWidget* parent) : QMenu(parent) {
    darken(this);
}

DarkMenu::DarkMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {
    darken(this);
}

void DarkMenu::paintEvent(QPaintEvent* event) {
    QMenu::paintEvent(event);
    QPainter painter(this);
    for (QAction* action : actions()) {
        if (!action->isSeparator() || !action->isVisible()) continue;
        const QRect item = actionGeometry(action);
        painter.fillRect(QRect(item.left() + 10, item.center().y(), item.width() - 20, 1),
                         PulseTheme::divider.toQColor());
    }
}

} // namespace pv
