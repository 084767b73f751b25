#pragma once

// The desktop's file manager, clipboard and settings programs, as the pages' copy, open, reveal and
// settings actions use them. Every hand-off is fire-and-forget: nothing waits for the desktop, and a desktop
// that does not answer simply shows nothing.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QDBusConnection;
class QUrl;

namespace pv {

class DesktopWorkspace {
public:
    struct Options {
        // The session bus the file manager is asked on.
        std::function<QDBusConnection()> bus;
        // Starts a program detached, found on PATH, without a shell; false when it could not start.
        std::function<bool(const QString& program, const QStringList& arguments)> launch;
        // Opens a location with the desktop's default handler.
        std::function<void(const QUrl&)> openUrl;
        // $XDG_CURRENT_DESKTOP: the desktops the session names, separated by colons.
        std::function<QString()> currentDesktop;
    };

    // The running session's: its bus, programs on PATH, the desktop's URL handler and environment.
    static Options sessionOptions();
    DesktopWorkspace();
    explicit DesktopWorkspace(Options options);

    // The one the application's pages use.
    static DesktopWorkspace& shared();

    // Puts `text` on the clipboard as plain text, replacing what it held.
    void copyText(const QString& text) const;
    // Opens the folder in the desktop's file manager.
    void openFolder(const QString& path) const;
    // Shows the file selected in a file manager window (org.freedesktop.FileManager1), or, where no file
    // manager offers that, opens the folder that holds it.
    void revealFile(const QString& path) const;
    // Starts the desktop's settings program; false (nothing started) on a desktop it does not know.
    bool openSettings() const;
    // Whether the running desktop has a settings program this class knows how to start.
    bool knowsSettings() const;
    // Opens the folder of the user's startup applications (the XDG autostart folder), or the settings
    // folder above it while it does not exist.
    void openStartupApplications() const;
    // Starts the desktop's own notification settings, as XDG_CURRENT_DESKTOP names the desktop: GNOME's
    // control centre or Plasma's system settings on their notifications page. Other desktops, or a settings
    // program that is not installed, get nothing, silently. True when a program was started.
    bool openNotificationSettings() const;

    // The settings program of the first desktop named that has one: GNOME gnome-control-center, KDE
    // systemsettings, XFCE xfce4-settings-manager.
    static std::optional<QString> settingsProgram(const QString& currentDesktop);
    // The commands that open the notification settings of the desktops `currentDesktop` lists (the
    // colon-separated XDG_CURRENT_DESKTOP), the program first, in the order to try them.
    static std::vector<QStringList> notificationSettingsCommands(const QString& currentDesktop);

private:
    Options options_;
};

} // namespace pv
