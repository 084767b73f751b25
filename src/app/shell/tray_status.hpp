#pragma once

// The program's status in the desktop's tray: an icon (with its tooltip) whose click opens a small panel, and
// a context menu for hosts that only show menus, which reaches the panel, the main window and the quit. What
// the icon and the panel show is given by the application. The icon is made whether or not a tray exists:
// an X tray that starts later (the usual race at login) takes it as it appears, and one that goes away gives
// it back. Without a tray host nothing is shown; closing the last window then asks to quit (PulseVorixApp),
// and a second launch brings the main window back. A host that goes away after it showed the icon is told
// (hostLost), so the program is not left running with neither window nor icon: a StatusNotifierItem host's
// watcher leaving the bus is heard at once, an X tray's going is found by checkHost().

#include "shell/monitoring_surface.hpp"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QVBoxLayout;
class QSystemTrayIcon;

namespace pv {

// The panel under the tray icon: a frameless popup placed at the pointer, within the screen, that counts as
// a visible monitoring surface while it shows. It holds one content widget and follows its size.
class TrayPanel : public QWidget {
    Q_OBJECT
public:
    TrayPanel(MonitoringSurface::VisibilityReport visibility, QWidget* parent = nullptr);
    // Shows the panel at `point`, kept inside the available screen area.
    void popUpAt(const QPoint& point);
    // Takes `content` as the panel's one child, replacing the one before.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Where the panel goes for `point`: there, moved as little as needed to lie inside the available area of
    // the screen under it.
    QPoint placed(const QPoint& point) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
};

class TrayStatus : public QObject {
    Q_OBJECT
public:
    // `trayExists` says whether the desktop has a tray now; available() when empty.
    explicit TrayStatus(MonitoringSurface::VisibilityReport visibility, std::function<bool()> trayExists = {},
                        QObject* parent = nullptr);
    ~TrayStatus() override;

    // Whether the desktop has a tray to show the icon in now. Qt reads the X tray's selection on every call;
    // whether a StatusNotifierItem host is there it decides once, when the program first asks.
    static bool available();
    // Makes the icon and shows it, in a tray there now or in one that comes later.
    void show();
    // Whether a tray shows the icon now.
    bool showing() const { return icon_ != nullptr && trayExists_(); }
    TrayPanel* panel() const { return panel_; }
    // What the icon shows and its tooltip says; the program's own icon and name until first set.
    void setStatus(const QIcon& icon, const QString& tooltip);
    QSystemTrayIcon* icon() const { return icon_; }

    // Asks whether the tray is still there; tells hostLost when the one that was is gone. Cheap enough to
    // run every few seconds for an X tray; needless while a StatusNotifierItem watcher is on the bus, whose
    // leaving is heard. True when a tray is there.
    bool checkHost();
    // Whether a StatusNotifierItem watcher owns its name on the session bus.
    bool notifierWatcherPresent() const { return notifierWatcher_; }

signals:
    void openMainWindow();
    void quitRequested();
    // The tray that showed the icon went away.
    void hostLost();

private:
    std::function<bool()> trayExists_;
    bool hostSeen_ = false;
    bool notifierWatcher_ = false;
    QIcon statusIcon_;
    QString tooltip_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    TrayPanel* panel_ = nullptr;
};

} // namespace pv
