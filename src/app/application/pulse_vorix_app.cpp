#include "application/pulse_vorix_app.hpp"


#include "agents/agent_hook_setup_view.hpp"
#include "agents/agent_menu_status.hpp"
#include "agents/agent_status_glyph.hpp"
#include "agents/agent_status_menu.hpp"
#include "agents/agent_wall_window.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "application/quit_review.hpp"
#include "application/startup_check.hpp"
#include "audits/app_access_view.hpp"
#include "audits/configuration_view.hpp"
#include "common/user_folders.hpp"
#include "desktop/desktop_workspace.hpp"
#include "diagnosis/diagnosis_page.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "investigations/fan_investigation_view.hpp"
#include "lifecycle/app_updates.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "lifecycle/vorix_update_menu.hpp"
#include "live/page/live_workloads_view.hpp"
#include "shell/main_window.hpp"
#include "shell/shell_texts.hpp"
#include "shell/tray_status.hpp"
#include "shell/window_fit.hpp"
#include "theme/process_icon.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_resources.hpp"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QSessionManager>

namespace pv {

PulseVorixApp::PulseVorixApp(LiveViewModel::Services services, Options options, QObject* parent)
    : PulseVorixApp(std::make_unique<LiveViewModel>(std::move(services)),
                    std::make_unique<DiagnosisViewModel>(DiagnosisViewModel::systemServices()),
                    std::move(options), parent) {}

PulseVorixApp::PulseVorixApp(std::unique_ptr<LiveViewModel> live, std::unique_ptr<DiagnosisViewModel> diagnosis,
                             Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), live_(std::move(live)), diagnosis_(std::move(diagnosis)),
      destination_(shell_texts::initialDestination) {
    // Closing the last window never ends the program by itself: with a tray host the tray status keeps it
    // running, and without one the closing goes through the quit review (windowMayClose).
    QApplication::setQuitOnLastWindowClosed(false);
    // A hidden application keeps no icon bitmaps.
    if (!live_->clearIconCache) live_->clearIconCache = [] { ProcessIconCache::images().clear(); };
    updates_ = std::make_unique<AppUpdates>(options_.updateFramework);
    auto alertServices = options_.alertServices ? options_.alertServices(live_->defaults())
                                                : LoadAlertCenter::systemServices(live_->defaults());
    alerts_ = std::make_unique<LoadAlertCenter>(std::move(alertServices));
    login_ = std::make_unique<VorixLaunchAtLogin>(options_.loginService.value_or(VorixLaunchAtLogin::Service::autostart()));
    tray_ = std::make_unique<TrayStatus>([this](const QUuid& id, bool visible) { reportSurface(id, visible); },
                                         [this] { return trayAvailable(); });
    statusMenu_ = new AgentStatusMenu(*live_, *diagnosis_, *updates_, *login_, live_->defaults());
    tray_->panel()->setContent(statusMenu_);
    // Each control of the panel closes it and asks the application.
    const auto fromPanel = [this](void (PulseVorixApp::*action)()) {
        return [this, action] {
            tray_->panel()->hide();
            (this->*action)();
        };
    };
    connect(statusMenu_, &AgentStatusMenu::agentWallRequested, this, fromPanel(&PulseVorixApp::openAgentWall));
    connect(statusMenu_, &AgentStatusMenu::mainWindowRequested, this, fromPanel(&PulseVorixApp::openMainWindow));
    connect(statusMenu_, &AgentStatusMenu::settingsRequested, this, fromPanel(&PulseVorixApp::openSettings));
    connect(statusMenu_, &AgentStatusMenu::quitRequested, this, [this] {
        tray_->panel()->hide();
        requestQuit();
    });
    if (const auto defaults = live_->defaults()) {
        // A recording that ends while no window shows is announced by the desktop, when the user asked for it.
        // A click on the notice opens the report it announces.
        auto* clicks = new VorixCompletionNoticeClicks([this] { openReport(); }, this);
        if (!diagnosis_->hasCompletionNotice())
            diagnosis_->setCompletionNotice([this, defaults, clicks](const QString& title, const QString& body) {
                VorixCompletionNotices::postIfWindowHidden(title, body, *defaults, ownWindows(), *clicks);
            });
    }
    connect(tray_.get(), &TrayStatus::openMainWindow, this, &PulseVorixApp::openMainWindow);
    connect(tray_.get(), &TrayStatus::hostLost, this, &PulseVorixApp::trayLost);
    // An X tray's coming and going is not announced to the program: asked now and then (Qt answers from the
    // selection it already tracks). A StatusNotifierItem watcher's leaving is heard, so then nothing is asked.
    trayCheck_ = new QTimer(this);
    trayCheck_->setInterval(options_.trayCheckInterval);
    connect(trayCheck_, &QTimer::timeout, this, [this] {
        if (!tray_->notifierWatcherPresent()) tray_->checkHost();
    });
    connect(tray_.get(), &TrayStatus::quitRequested, this, &PulseVorixApp::requestQuit);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &PulseVorixApp::commitData, Qt::DirectConnection);
}

PulseVorixApp::~PulseVorixApp() {
    // Windows report their surfaces as they go; they go before the model they report to.
    delete settingsWindow_;
    delete agentWall_;
    delete mainWindow_;
    agentStatus_.reset();
    tray_.reset();
}

MainWindow* PulseVorixApp::mainWindow() const { return mainWindow_; }

QWidget* PulseVorixApp::settingsWindow() const { return settingsWindow_; }

std::vector<const QWidget*> PulseVorixApp::ownWindows() const {
    return {mainWindow_.data(), settingsWindow_.data(), agentWall_.data()};
}

AgentWallWindow* PulseVorixApp::agentWall() const { return agentWall_; }

void PulseVorixApp::launch() {
    openMainWindow();
    // The icon is made whether or not a tray shows it now: a tray that starts after the program takes it when
    // it appears, and closing a window asks what is there then (windowMayClose).
    tray_->show();
    trayCheck_->start();
    if (!agentStatus_) {
        // The icon counts the agent sessions; it is drawn again only when the counts change.
        agentStatus_ = std::make_unique<AgentMenuStatus>(*live_);
        connect(agentStatus_.get(), &AgentMenuStatus::changed, this, &PulseVorixApp::showAgentStatus);
        showAgentStatus();
    }
    // What the status label does when it first shows; it runs also where no tray can show it.
    reviewActiveWorkBeforeQuit();
    alerts_->attach(*live_, [this] { openMainWindow(); });
    startLive();
}

void PulseVorixApp::showAgentStatus() {
    const AgentMenuSummary& summary = agentStatus_->summary();
    const QImage glyph = AgentStatusGlyph::image(summary, qApp->devicePixelRatio());
    tray_->setStatus(QIcon(QPixmap::fromImage(glyph)), QString::fromStdString(summary.accessibilityLabel()));
}

void PulseVorixApp::reportSurface(const QUuid& id, bool visible) {
    if (live_) live_->setSurfaceVisible(id, visible);
}

void PulseVorixApp::startLive() { live_->start(); }

void PulseVorixApp::openReport() {
    // The diagnosis page shows the report of the recording that just ended.
    live_->setRequestedDestination(shell_texts::diagnoseDestination.toStdString());
    openMainWindow();
}

void PulseVorixApp::openMainWindow() {
    if (!mainWindow_) {
        DashboardView::Options dashboard{
            .destination = destination_,
            .onDestinationChanged = [this](const QString& destination) { destination_ = destination; },
            .pages = [this](const QString& destination, DashboardPage page, QWidget* parent) {
                return pageFor(destination, page, parent);
            },
            .startupCheck = options_.startupCheck,
            .startLive = [this] { startLive(); },
        };
        auto* content = new DashboardWindowContent(*diagnosis_, *live_, std::move(dashboard),
                                                   [this](const QUuid& id, bool visible) { reportSurface(id, visible); });
        mainWindow_ = new MainWindow(content);
        // Installed after the content's monitoring surface, so this filter sees a close first and a close
        // the quit review refuses never reaches the surface as the window's closing.
        mainWindow_->installEventFilter(this);
        // The update items sit between About and Settings.
        QMenu* menu = mainWindow_->applicationMenu();
        new VorixUpdateMenu(*updates_, *menu, mainWindow_->settingsAction());
        menu->insertSeparator(mainWindow_->settingsAction());
        connect(mainWindow_, &MainWindow::appeared, this, [this] {
            reviewActiveWorkBeforeQuit();
            // The start-up check never starts the update driver.
            if (!options_.startupCheck) updates_->start(*live_, *diagnosis_);
            PulseStartupCheck::windowAppeared();
        });
        connect(mainWindow_, &MainWindow::quitRequested, this, &PulseVorixApp::requestQuit);
        connect(mainWindow_, &MainWindow::settingsRequested, this, &PulseVorixApp::openSettings);
        connect(mainWindow_, &MainWindow::aboutRequested, this, &PulseVorixApp::showAbout);
    }
    mainWindow_->bringForward();
}

void PulseVorixApp::openAgentWall() {
    // One wall at a time: a fresh window per request would stack one full-screen wall on another.
    if (!agentWall_) {
        auto* wall = new AgentWallWindow(*live_, [this](const QUuid& id, bool visible) { reportSurface(id, visible); });
        wall->setAttribute(Qt::WA_DeleteOnClose);
        wall->installEventFilter(this);
        agentWall_ = wall;
    }
    if (agentWall_->windowState() & Qt::WindowMinimized)
        agentWall_->setWindowState(agentWall_->windowState() & ~Qt::WindowMinimized);
    agentWall_->show();
    agentWall_->raise();
    agentWall_->activateWindow();
}

QWidget* PulseVorixApp::pageFor(const QString&, DashboardPage page, QWidget* parent) {
    // Each area's page is made here from the shared models.
    if (page.route == DashboardRoute::live && page.livePage) {
        if (shownLivePage_ && *shownLivePage_ != *page.livePage) LiveWorkloadsView::turnToPage(*live_, *page.livePage);
        shownLivePage_ = page.livePage;
        auto* view = new LiveWorkloadsView(*live_, *page.livePage, parent);
        connect(view, &LiveWorkloadsView::agentWallRequested, this, &PulseVorixApp::openAgentWall);
        connect(view, &LiveWorkloadsView::hookSetupRequested, view, [view] {
            // Each opening starts afresh, over the window of the page that asked.
            auto* sheet = new AgentHookSetupView(view->window());
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        });
        return view;
    }
    shownLivePage_.reset();
    if (page.route == DashboardRoute::fans) return FanInvestigationView::forDashboard(*diagnosis_, *live_, parent);
    if (page.route == DashboardRoute::configuration) return new ConfigurationView(homeFolder(), parent);
    if (page.route == DashboardRoute::appAccess) {
        auto services = AppAccessController::Services::system(homeFolder());
        services.locations.systemRoot = options_.auditRoot;
        return new AppAccessView(*live_, std::move(services), DesktopWorkspace::shared(), parent);
    }
    return new DiagnosisPage(*diagnosis_, *live_, parent);
}

std::string PulseVorixApp::homeFolder() const {
    return options_.home.empty() ? UserFolders::home() : options_.home;
}

void PulseVorixApp::reviewActiveWorkBeforeQuit() {
    diagnosis_->setLiveSource(live_.get());
    activeWork_ = [diagnosis = QPointer<DiagnosisViewModel>(diagnosis_.get()),
                   live = QPointer<LiveViewModel>(live_.get())]() -> std::optional<QString> {
        if (diagnosis && diagnosis->isRecording()) return shell_texts::recordingRuns;
        if (live && live->state().performingAction) return shell_texts::actionRuns;
        return std::nullopt;
    };
}

std::optional<QString> PulseVorixApp::activeWork() const {
    return activeWork_ ? activeWork_() : std::nullopt;
}

bool PulseVorixApp::review() {
    const auto work = activeWork();
    if (options_.review) return options_.review(shell_texts::productName, work);
    return VorixQuitReview::shouldQuit(shell_texts::productName, work, mainWindow_);
}

bool PulseVorixApp::requestQuit() {
    if (!review()) return false;
    QCoreApplication::quit();
    return true;
}

void PulseVorixApp::commitData(QSessionManager& manager) {
    // The session is ending (logout): ask the same question, when the session lets us ask.
    if (!activeWork() || !manager.allowsInteraction()) return;
    const bool quit = review();
    manager.release();
    if (!quit) manager.cancel();
}

void PulseVorixApp::openSettings() {
    // One window for the life of the program: closing hides it, so its tab and search stay for the next time.
    if (!settingsWindow_) {
        auto* window = new LoadAlertSettingsView(*alerts_, *live_);
        window->setWindowTitle(shell_texts::settingsTitle);
        pulseTheme(window);
        window->installEventFilter(this);
        settingsWindow_ = window;
    }
    // Sized, never moved, before it shows: the window manager places a window that fits its screen whole.
    if (!settingsWindow_->isVisible())
        settingsWindow_->fitWithin(window_fit::availableFor(*settingsWindow_, mainWindow_));
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void PulseVorixApp::trayLost() {
    // A window that shows keeps the way back; closing it then asks to quit, as without a tray.
    if (!VorixCompletionNotices::anyWindowShown(ownWindows())) openMainWindow();
}

bool PulseVorixApp::trayAvailable() const {
    return options_.trayAvailable ? options_.trayAvailable() : TrayStatus::available();
}

bool PulseVorixApp::windowMayClose(QWidget* closing) {
    // Asked through the tray status, which so knows a tray showed the icon when the program went to it.
    if (tray_->checkHost()) return true;
    for (const QWidget* window : ownWindows())
        if (window && window != closing && window->isVisible()) return true;
    return requestQuit();
}

bool PulseVorixApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType() &&
        !windowMayClose(static_cast<QWidget*>(watched))) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PulseVorixApp::showAbout() {
    if (!aboutBox_) {
        auto* box = new QMessageBox(QMessageBox::NoIcon, shell_texts::aboutItem,
                                    shell_texts::aboutText(QStringLiteral(PULSEVORIX_VERSION)), QMessageBox::Ok,
                                    mainWindow_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (const auto& icon = PulseArtwork::appIcon())
            box->setIconPixmap(QPixmap::fromImage(*icon).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        aboutBox_ = box;
    }
    aboutBox_->open();
    aboutBox_->raise();
}

} // namespace pv
