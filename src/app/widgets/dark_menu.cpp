/*
 * Gives a menu the application theme and then a dimmer ink for its disabled text, whichever
 * constructor is used.
 */
#include "widgets/dark_menu.hpp"

#include "theme/pulse_theme.hpp"

namespace pv {

namespace {

void darken(QMenu* menu) {
    pulseTheme(menu);
    // Copied after pulseTheme(), so the dimmed colours are laid over the themed palette.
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

} // namespace pv
