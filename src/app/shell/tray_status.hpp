#pragma once

// The program's status in the desktop's tray: an icon whose click opens a small panel, and a context menu
// for hosts that only show menus. Both reach the main window and the quit. Without a tray host nothing is
// shown; closing the last window then asks to quit (PulseVorixApp), and a second launch brings the main
// window back.

#include "shell/monitoring_surface.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QMenu;
class QVBoxLayout;
class QSystemTrayIcon;

namespace pv {

// The panel under the tray icon: a frameless popup placed at the pointer, within the screen.
class TrayPanel : public QWidget {
    Q_OBJECT
public:
    TrayPanel(MonitoringSurface::VisibilityReport visibility, QWidget* parent = nullptr);
    // Shows the panel at `point`, kept inside the available screen area.
    void popUpAt(const QPoint& point);
    // Adds an option (a toggle with its note) above the buttons, below the ones already added.
    void addOption(QWidget* option);
    // Where the panel goes for `point`: there, moved as little as needed to lie inside the available area of
    // the screen under it.
    QPoint placed(const QPoint& point) const;

signals:
    void openMainWindow();
    void quitRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* options_ = nullptr;
};

class TrayStatus : public QObject {
    Q_OBJECT
public:
    explicit TrayStatus(MonitoringSurface::VisibilityReport visibility, QObject* parent = nullptr);
    ~TrayStatus() override;

    // Whether the desktop has a tray to show the icon in.
    static bool available();
    // Shows the icon when a tray exists; true when it shows.
    bool show();
    TrayPanel* panel() const { return panel_; }

signals:
    void openMainWindow();
    void quitRequested();

private:
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    TrayPanel* panel_ = nullptr;
};

} // namespace pv
