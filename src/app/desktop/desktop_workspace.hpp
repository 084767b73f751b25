#pragma once

// The desktop's file manager, clipboard and settings, as the live pages' copy, open and reveal actions and
// the alert settings' notification button use them.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pv {

struct DesktopWorkspace {
    // Puts `text` on the clipboard as plain text, replacing what it held.
    static void copyText(const QString& text);
    // Opens the folder in the desktop's file manager.
    static void openFolder(const QString& path);
    // Shows the file selected in a file manager window (org.freedesktop.FileManager1), or, where no file
    // manager offers that, opens the folder that holds it. Never waits for the file manager.
    static void revealFile(const QString& path);

    // Starts, detached, the desktop's own notification settings, as XDG_CURRENT_DESKTOP names the desktop:
    // GNOME's control centre or Plasma's system settings on their notifications page. Other desktops, or a
    // settings program that is not installed, get nothing, silently. True when a program was started.
    static bool openNotificationSettings();
    // The commands that open the notification settings of the desktops `currentDesktop` lists (the
    // colon-separated XDG_CURRENT_DESKTOP), the program first, in the order to try them.
    static std::vector<QStringList> notificationSettingsCommands(const QString& currentDesktop);

    DesktopWorkspace() = delete;
};

} // namespace pv
