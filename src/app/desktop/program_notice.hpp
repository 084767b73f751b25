#pragma once

// What every notice of this program carries, whatever it says: a click on the notice itself is its default
// action, and the desktop entry and the program's icon name the program beside it.

#include "desktop/freedesktop_notifier.hpp"
#include "desktop/xdg_autostart.hpp"

#include <QString>

namespace pv {

struct ProgramNotice {
    // The theme icon shown beside the notices: the program's own, installed in the hicolor theme under its
    // desktop id, as the desktop entry's Icon= names it.
    static constexpr const char* icon = XdgAutostart::desktopID;

    // A notice with these texts, the default action, the "desktop-entry" hint and the icon; a sender adds its
    // own actions after the default one and its own hints.
    static FreedesktopNotifier::Notice make(QString title, QString body);

    ProgramNotice() = delete;
};

} // namespace pv
