#pragma once

// The windowed application: the composition root that owns, for the life of the process, the objects every
// window shares (the live model and the diagnosis controller), builds the main window, the tray status and
// the Settings window, and runs every quit request through one review. With a tray host, closing windows
// never quits: the program lives on in the tray. Without one, closing the last window is a quit request, so
// the program is never left running with no way back to it.

#include "alerts/load_alert_center.hpp"
#include "lifecycle/update_framework.hpp"
#include "lifecycle/vorix_launch_at_login.hpp"
#include "live/model/live_view_model.hpp"

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "shell/dashboard_routing.hpp"
#endif

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>
#include <memory>
#include <optional>
#include <string>

class QSessionManager;
class QTimer;

namespace pv {

class AgentMenuStatus;
class AgentStatusMenu;
class AgentWallWindow;
class AppUpdates;
class DiagnosisViewModel;
class DashboardWindowContent;
class LoadAlertSettingsView;
class MainWindow;
class TrayStatus;

class PulseVorixApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The start-up self-check runs: no update driver, no dashboard start-up work.
        bool startupCheck = false;
        // Answers the quit review; the modal alert when empty (tests put an answer in).
        std::function<bool(const QString& appName, const std::optional<QString>& activeWork)> review;
        // The login item behind "Launch at Login"; the user's autostart entry when empty (tests put fakes in).
        std::optional<VorixLaunchAtLogin::Service> loginService = {};
        // Whether the desktop has a tray host now; TrayStatus::available() when empty (tests put answers in).
        std::function<bool()> trayAvailable;
        // How often the program asks whether an X tray is still there.
        std::chrono::milliseconds trayCheckInterval = std::chrono::seconds(2);
        // The update framework; this build's has no configuration.
        std::shared_ptr<UpdateFramework> updateFramework = std::make_shared<UnconfiguredUpdateFramework>();
        // What the load-alert centre posts notices through, given the live model's settings store; the
        // running program's when empty (tests point it at a private bus).
        std::function<LoadAlertCenter::Services(std::shared_ptr<UserDefaults>)> alertServices = {};
        // The home folder the audit pages read; the user's when empty (tests give a temporary one).
        std::string home = {};
        // Where the App access scan finds /etc (tests give a fixture tree).
        std::string auditRoot = "/";
    };

    // Creates the shared objects in their order; starts nothing, samples nothing.
    PulseVorixApp(LiveViewModel::Services services, Options options, QObject* parent = nullptr);
    // The same over models made elsewhere (tests).
    PulseVorixApp(std::unique_ptr<LiveViewModel> live, std::unique_ptr<DiagnosisViewModel> diagnosis, Options options,
                  QObject* parent = nullptr);
    ~PulseVorixApp() override;

    // Shows the main window and the tray icon counting the agent sessions, which a tray shows now or once one
    // appears; runs the status label's start-up work (linking the diagnosis controller, the quit review,
    // attaching the alert centre, starting the live model) whether or not a tray shows it.
    void launch();

    // Shows the single main window in front, building it when needed.
    void openMainWindow();
    // Shows the main window on the diagnosis page, where the last report is.
    void openReport();
    // Brings the agent wall forward, or opens a fresh one (full screen once, no link sheet) when none is open.
    void openAgentWall();
    // The one road to quitting: runs the quit review and quits when it allows. True when quitting.
    bool requestQuit();

    // Installs the link and the running-work question; run on every showing of the main window.
    void reviewActiveWorkBeforeQuit();
    // The running work a quit would interrupt; none before the review was installed.
    std::optional<QString> activeWork() const;

    LiveViewModel& live() { return *live_; }
    DiagnosisViewModel& diagnosis() { return *diagnosis_; }
    MainWindow* mainWindow() const;
    // The program's own windows: the main window, Settings and the agent wall, null where one is not open.
    std::vector<const QWidget*> ownWindows() const;
    // The agent wall while it is open.
    AgentWallWindow* agentWall() const;
    TrayStatus* tray() const { return tray_.get(); }
    // The panel under the tray icon.
    AgentStatusMenu* statusMenu() const { return statusMenu_; }
    // The count the tray icon shows, once launched.
    AgentMenuStatus* agentStatus() const { return agentStatus_.get(); }
    AppUpdates& updates() { return *updates_; }
    LoadAlertCenter& alerts() { return *alerts_; }
    VorixLaunchAtLogin& launchAtLogin() { return *login_; }
    // The Settings window, once it was opened (it stays until the program ends).
    QWidget* settingsWindow() const;
    void openSettings();
    // The About box while it is open.
    QMessageBox* aboutBox() const { return aboutBox_; }
    void showAbout();

private:
    void reportSurface(const QUuid& id, bool visible);
    std::string homeFolder() const;
    // Puts the current count on the tray icon: the glyph and the sentence.
    void showAgentStatus();
    // The detail page of a destination, or none where its area has no page yet.
    QWidget* pageFor(const QString& destination, DashboardPage page, QWidget* parent);
    void startLive();
    void commitData(QSessionManager& manager);
    bool review();
    bool trayAvailable() const;
    // The tray that showed the icon went: with no window on screen there would be no way back to the program.
    void trayLost();
    // A window of the program is closing: true when it may close. Without a tray host the last window's
    // closing asks to quit, and a quit the review keeps from happening keeps the window open.
    bool windowMayClose(QWidget* closing);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Options options_;
    std::unique_ptr<LiveViewModel> live_;
    std::unique_ptr<DiagnosisViewModel> diagnosis_;
    std::function<std::optional<QString>()> activeWork_;
    QString destination_;
    // The live page the main window shows, while it shows one: turning from it to another live page resets
    // what depends on the page.
    std::optional<LivePage> shownLivePage_;
    QPointer<MainWindow> mainWindow_;
    QPointer<LoadAlertSettingsView> settingsWindow_;
    QPointer<AgentWallWindow> agentWall_;
    QPointer<QMessageBox> aboutBox_;
    std::unique_ptr<AppUpdates> updates_;
    std::unique_ptr<LoadAlertCenter> alerts_;
    std::unique_ptr<VorixLaunchAtLogin> login_;
    std::unique_ptr<TrayStatus> tray_;
    QTimer* trayCheck_ = nullptr;
    AgentStatusMenu* statusMenu_ = nullptr;
    std::unique_ptr<AgentMenuStatus> agentStatus_;
};

} // namespace pv
