// The application object: what it creates and starts, the single main window, the quit review, the
// start-up check's verdict, and the look and size of what it opens.

#include "../live/live_model_services.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"

#include "agents/agent_status_menu.hpp"
#include "application/pulse_vorix_app.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "fake_notification_server.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "private_bus.hpp"
#include "application/quit_review.hpp"
#include "application/startup_check.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis_services.hpp"
#include "investigations/fan_investigation_view.hpp"
#include "live/page/live_controls_row.hpp"
#include "live/page/live_workloads_view.hpp"
#include "shell/dashboard_view.hpp"
#include "shell/main_window.hpp"
#include "shell/sidebar.hpp"
#include "theme/pulse_theme.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidgetAction>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace pv {
namespace {

using test::OffscreenApplicationTest;

class QuitDiagnosis : public DiagnosisViewModel {
public:
    explicit QuitDiagnosis(const std::filesystem::path& folder) : DiagnosisViewModel(test::diagnosisServices(folder)) {}
    using DiagnosisViewModel::setRecording;
};

// A notification server of the test's own on a private bus, which completion notices reach while the object
// lives.
class NoticeServer {
public:
    NoticeServer() {
        if (bus.address().empty()) return;
        client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), clientName);
        auto serverBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), serverName);
        server = std::make_unique<test::FakeNotificationServer>(serverBus, QStringList{QStringLiteral("actions")}, 0);
        VorixCompletionNotices::environment() = {[] { return true; },
                                                 std::make_shared<FreedesktopNotifier>(lifecycle_texts::appName, client)};
    }
    ~NoticeServer() {
        VorixCompletionNotices::environment() = saved;
        server.reset();
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serverName);
    }
    NoticeServer(const NoticeServer&) = delete;
    NoticeServer& operator=(const NoticeServer&) = delete;
    bool serving() const { return server && server->serving(); }

    static inline const QString clientName = QStringLiteral("pv-app-notices");
    static inline const QString serverName = QStringLiteral("pv-app-notices-server");
    test::PrivateBus bus;
    const VorixCompletionNotices::Environment saved = VorixCompletionNotices::environment();
    QDBusConnection client{QString()};
    std::unique_ptr<test::FakeNotificationServer> server;
};

class Application : public OffscreenApplicationTest {
protected:
    test::ScriptedServices scripted;
    std::vector<std::optional<QString>> reviewed;
    bool answer = false;
    // Whether the desktop has a tray host; the offscreen platform has none, so tests say.
    bool trayHost = true;

    test::TestLiveModel* live = nullptr;
    QuitDiagnosis* diagnosis = nullptr;

    std::unique_ptr<PulseVorixApp> make() {
        auto ownLive = std::make_unique<test::TestLiveModel>(scripted.services());
        auto ownDiagnosis = std::make_unique<QuitDiagnosis>(scripted.folder);
        live = ownLive.get();
        diagnosis = ownDiagnosis.get();
        return std::make_unique<PulseVorixApp>(
            std::move(ownLive), std::move(ownDiagnosis),
            PulseVorixApp::Options{.startupCheck = true, .review = [this](const QString&, const std::optional<QString>& work) {
                                       reviewed.push_back(work);
                                       return answer;
                                   },
                                   .loginService = {}, .trayAvailable = [this] { return trayHost; },
                                   .updateFramework = {}, .alertServices = {}});
    }
};

TEST_F(Application, CreatingItStartsNothingLaunchingStartsTheLiveModelAndShowsOneMainWindow) {
    auto app = make();
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(app->live().started());
    EXPECT_EQ(app->mainWindow(), nullptr);
    processEvents();
    EXPECT_EQ(scripted.sampler->passes, 0);

    app->launch();
    processEvents();
    EXPECT_TRUE(app->live().started());
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app->diagnosis().liveSource(), &app->live());
    EXPECT_FALSE(app->live().state().visibleSurfaces.empty());

    // Closing keeps the program and its one main window; opening again brings the same window back.
    MainWindow* window = app->mainWindow();
    window->close();
    processEvents();
    EXPECT_TRUE(app->live().state().visibleSurfaces.empty());
    app->openMainWindow();
    processEvents();
    EXPECT_EQ(app->mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
    int mainWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) mainWindows += qobject_cast<MainWindow*>(w) != nullptr;
    EXPECT_EQ(mainWindows, 1);
}

// Where no tray shows the panel, Settings has the completion-notice switch; both switches show one choice.
TEST_F(Application, SettingsAndThePanelShareTheCompletionNoticeSwitch) {
    const NoticeServer notices;
    ASSERT_TRUE(notices.serving());
    {
        auto app = make();
        app->launch();
        app->openSettings();
        processEvents();
        auto* inSettings = app->settingsWindow()->findChild<VorixCompletionNoticeToggle*>();
        VorixCompletionNoticeToggle* inPanel = nullptr;
        for (QAction* action : app->statusMenu()->controlsMenu()->actions())
            if (auto* item = qobject_cast<QWidgetAction*>(action); item && !inPanel)
                inPanel = qobject_cast<VorixCompletionNoticeToggle*>(item->defaultWidget());
        ASSERT_NE(inSettings, nullptr);
        ASSERT_NE(inPanel, nullptr);
        EXPECT_TRUE(inSettings->toggle()->isVisibleTo(app->settingsWindow()));
        EXPECT_EQ(inSettings->toggle()->text(), QStringLiteral("Notify When Diagnosis Finishes"));
        inSettings->toggle()->click();
        EXPECT_TRUE(waitFor([&] { return inPanel->toggle()->isChecked(); }));
        EXPECT_EQ(app->live().defaults()->boolean(VorixCompletionNotices::defaultsKey), true);
    }
}

// Closed to the tray, the program's only top-level widget on screen is the icon an X tray docks (a frameless
// top-level window): a finished recording is announced then, and not while the main window shows.
TEST_F(Application, AFinishedRecordingIsAnnouncedWhileOnlyTheDockedTrayIconShows) {
    NoticeServer notices;
    ASSERT_TRUE(notices.serving());
    auto& server = notices.server;
    auto app = make();
    app->live().defaults()->set(VorixCompletionNotices::defaultsKey, true);
    app->launch();
    processEvents();
    ASSERT_TRUE(app->diagnosis().hasCompletionNotice());
    QWidget docked(nullptr, Qt::Window | Qt::FramelessWindowHint);
    docked.resize(22, 22);
    docked.show();
    processEvents();
    const auto finish = [&] {
        app->diagnosis().completionNotice()(lifecycle_texts::diagnosisCompleteTitle, lifecycle_texts::diagnosisCompleteBody);
    };
    finish(); // the main window shows: no notice
    app->mainWindow()->close();
    processEvents();
    finish();
    // A marker sent straight after, so the server has seen everything before it.
    FreedesktopNotifier(QStringLiteral("marker"), notices.client).post(QString(), QString());
    EXPECT_TRUE(waitFor([&] { return server->notices().size() == 2; }));
    ASSERT_EQ(server->notices().size(), 2);
    EXPECT_EQ(server->notices().front().title, QStringLiteral("Performance diagnosis complete"));
    EXPECT_EQ(server->notices().back().appName, QStringLiteral("marker"));

    // A click on the notice (the server numbers it 1) brings the main window back on the report.
    server->invoke(1, QStringLiteral("default"));
    EXPECT_TRUE(waitFor([&] { return app->mainWindow()->isVisible(); }));
    ASSERT_NE(app->mainWindow()->content()->dashboard(), nullptr);
    EXPECT_TRUE(waitFor([&] { return app->mainWindow()->content()->dashboard()->destination() == QStringLiteral("Diagnose"); }));
}

TEST_F(Application, WithoutATrayHostClosingTheLastWindowIsAQuitRequest) {
    trayHost = false;
    auto app = make();
    app->launch();
    processEvents();
    MainWindow* window = app->mainWindow();

    // The review keeps the program: the window stays open, so the program is never left out of reach.
    answer = false;
    window->close();
    processEvents();
    EXPECT_EQ(reviewed.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->content()->dashboard(), nullptr);
    EXPECT_FALSE(app->live().state().visibleSurfaces.empty());

    // While another window of the program shows, closing the main window is not the last one.
    app->mainWindow()->settingsAction()->trigger();
    processEvents();
    window->close();
    processEvents();
    EXPECT_EQ(reviewed.size(), 1u);
    EXPECT_FALSE(window->isVisible());
    // The settings window is now the last: closing it asks, and an allowed quit lets it close.
    answer = true;
    QWidget* settings = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Settings")) settings = w;
    ASSERT_NE(settings, nullptr);
    settings->close();
    processEvents();
    EXPECT_EQ(reviewed.size(), 2u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A tray host appears: closing only hides the window again, nothing is asked.
    trayHost = true;
    app->openMainWindow();
    processEvents();
    window->close();
    processEvents();
    EXPECT_EQ(reviewed.size(), 2u);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Application, SettingsClosesWithEscapeOrCtrlW) {
    auto app = make();
    app->launch();
    processEvents();
    MainWindow* window = app->mainWindow();
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        window->settingsAction()->trigger();
        processEvents();
        QWidget* settings = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Settings")) settings = w;
        ASSERT_NE(settings, nullptr);
        QApplication::setActiveWindow(settings);
        QTest::keySequence(settings, keys);
        processEvents();
        EXPECT_FALSE(settings->isVisible()) << keys.toString().toStdString();
    }
}

TEST_F(Application, TheMainWindowFitsALaptopScreenAndThePageScrollsRatherThanClips) {
    // A 1366x768 screen under a 32 px panel leaves 1366x736 for the window and its frame.
    const QSize laptop(1366, 768 - 32);
    auto app = make();
    live->publishSnapshot(test::snapshotAt(Date::fromUnix(1'800'000'000), {{.pid = 10, .name = "nginx", .cpu = 1}}));
    app->openMainWindow();
    processEvents();
    MainWindow* window = app->mainWindow();
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), laptop.width());
    EXPECT_LE(least.height() + MainWindow::frameAllowance, laptop.height()) << least.height();
    const QSize first = MainWindow::firstSize(laptop, window->menuBar()->sizeHint().height(), least);
    EXPECT_LE(first.height() + MainWindow::frameAllowance, laptop.height());
    EXPECT_LE(first.width(), laptop.width());
    // A big screen keeps the default size, menu bar added.
    EXPECT_EQ(MainWindow::firstSize(QSize(2560, 1400), 25, least), QSize(1180, 825));

    window->resize(first);
    processEvents();
    EXPECT_EQ(window->size(), first);
    auto* page = qobject_cast<LiveWorkloadsView*>(window->content()->dashboard()->page());
    ASSERT_NE(page, nullptr);
    // Nothing of the page is squeezed below what it needs: what does not fit scrolls, down to the footer.
    EXPECT_GE(page->height(), page->minimumSizeHint().height());
    const QWidget* footer = page->footerColumn();
    ASSERT_NE(footer, nullptr);
    const int footerBottom = footer->mapTo(page, QPoint(0, footer->height())).y();
    EXPECT_LE(footerBottom, page->height());
    auto* scroller = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_GE(scroller->viewport()->height() + scroller->verticalScrollBar()->maximum(), footerBottom);
}

// The mean lightness (0 black ... 1 white) of what `widget` draws.
double lightness(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() == 0 || image.height() == 0) return 1;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightnessF();
    return sum / (double(image.width()) * image.height());
}

// Dark: text and outlines aside, the surface is near black (Qt's own light palette is near 0.9).
constexpr double darkest = 0.25;

// One dark look for the whole program: every menu, drop-down list, message box, file dialog and scroll bar it
// opens inherits the application's palette, themed window or not, and draws on a dark surface.
TEST_F(Application, EveryMenuListDialogAndScrollBarThePagesOpenIsDark) {
    const QPalette savedPalette = QApplication::palette();
    applyApplicationTheme();
    auto app = make();
    std::vector<test::Proc> many;
    for (int pid = 10; pid < 90; ++pid) many.push_back({.pid = pid, .name = "worker", .cpu = 1});
    live->publishSnapshot(test::snapshotAt(Date::fromUnix(1'800'000'000), many));
    app->openMainWindow();
    processEvents();
    DashboardView* dashboard = app->mainWindow()->content()->dashboard();
    auto* page = qobject_cast<LiveWorkloadsView*>(dashboard->page());
    ASSERT_NE(page, nullptr);

    std::vector<std::pair<const char*, QWidget*>> surfaces;
    const auto shownMenu = [&](const char* name, QMenu* menu) {
        emit menu->aboutToShow();
        menu->popup(app->mainWindow()->geometry().center());
        processEvents();
        surfaces.emplace_back(name, menu);
    };
    shownMenu("stop menu", page->controls()->stopButton()->menu());
    shownMenu("grouping menu", page->controls()->groupButton()->menu());
    shownMenu("application menu", app->mainWindow()->applicationMenu());

    QComboBox* symptoms = dashboard->sidebar()->symptomPicker();
    symptoms->showPopup();
    processEvents();
    surfaces.emplace_back("symptom list", symptoms->view());

    live->exportSnapshot();
    processEvents();
    QFileDialog* panel = live->exportPanel();
    ASSERT_NE(panel, nullptr);
    // The panel starts in the home folder, proposing the document's name there.
    EXPECT_EQ(panel->directory().absolutePath(), QDir::homePath());
    EXPECT_EQ(panel->selectedFiles().value(0), QDir::home().filePath(QStringLiteral("pulsevorix-snapshot.json")));
    surfaces.emplace_back("export panel", panel);

    app->showAbout();
    processEvents();
    ASSERT_NE(app->aboutBox(), nullptr);
    auto* about = qobject_cast<QMessageBox*>(app->aboutBox());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().contains(QStringLiteral("Version " PULSEVORIX_VERSION))) << about->text().toStdString();
    surfaces.emplace_back("About box", about);

    std::unique_ptr<QMessageBox> review(VorixQuitReview::makeAlert("PulseVorix", "A reviewed action is still running."));
    surfaces.emplace_back("quit review", review.get());

    live->setSelection({ProcessIdentity{10, 1'700'000'000'000'000}});
    processEvents();
    ASSERT_FALSE(page->inspectorPane()->isHidden());
    surfaces.emplace_back("inspector scroll bar", page->inspectorPane()->verticalScrollBar());

    for (const auto& [name, widget] : surfaces) EXPECT_LT(lightness(widget), darkest) << name;

    // The check can fail: the same menu under Qt's own palette is light.
    QApplication::setPalette(savedPalette);
    QMenu plain;
    plain.addAction(QStringLiteral("Kind"));
    plain.popup(QPoint(0, 0));
    processEvents();
    EXPECT_GT(lightness(&plain), 0.5);
    plain.hide();

    panel->reject();
    about->reject();
    symptoms->hidePopup();
    // The panel and the About box delete themselves once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Application, LaunchingAttachesTheAlertCentreWhoseClickBringsTheMainWindowBackOnTheKindsPage) {
    auto app = make();
    EXPECT_EQ(app->alerts().live(), nullptr);
    EXPECT_FALSE(app->live().sampleObserver);
    app->launch();
    processEvents();
    EXPECT_EQ(app->alerts().live(), &app->live());
    EXPECT_TRUE(app->live().sampleObserver);
    EXPECT_TRUE(app->live().measurementResetObserver);
    // Run from the build tree, the centre never touches the notification server.
    EXPECT_FALSE(app->alerts().notificationsAvailable());

    app->mainWindow()->close();
    processEvents();
    app->alerts().showApp(LoadAlert::Kind::fans, std::nullopt);
    // The reopened window builds its dashboard when its surface reports it open, a moment later.
    QElapsedTimer waited;
    waited.start();
    while (app->live().state().requestedDestination && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app->mainWindow()->content()->destination(), QStringLiteral("Fans & heat"));
    EXPECT_FALSE(app->live().state().requestedDestination);
    // The destination shows the Fans & heat page the program builds.
    EXPECT_NE(dynamic_cast<FanInvestigationView*>(app->mainWindow()->content()->dashboard()->page()), nullptr);
}

TEST_F(Application, TheRunningWorkIsAskedOnlyOnceTheReviewIsInstalledAndARecordingIsNamedFirst) {
    auto app = make();
    // Before any window or status label showed, quitting is not reviewed.
    EXPECT_EQ(app->activeWork(), std::nullopt);
    app->reviewActiveWorkBeforeQuit();
    EXPECT_EQ(app->activeWork(), std::nullopt);
    live->editableState().performingAction = true;
    EXPECT_EQ(app->activeWork(), "A reviewed action is still running.");
    diagnosis->setRecording(true);
    EXPECT_EQ(app->activeWork(), "A diagnosis recording is still running.");

    reviewed.clear();
    answer = false;
    EXPECT_FALSE(app->requestQuit());
    ASSERT_EQ(reviewed.size(), 1u);
    EXPECT_EQ(reviewed[0], "A diagnosis recording is still running.");
}

// Answers the next modal alert with `act` once it is up.
void answerAlert(std::function<void(QMessageBox&)> act) {
    QTimer::singleShot(0, [act] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(alert, nullptr);
        act(*alert);
    });
}

QAbstractButton* buttonNamed(QMessageBox& alert, const QString& text) {
    for (QAbstractButton* button : alert.buttons())
        if (button->text() == text) return button;
    return nullptr;
}

TEST_F(Application, TheQuitReviewAlert) {
    EXPECT_TRUE(VorixQuitReview::shouldQuit("PulseVorix", std::nullopt));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    std::unique_ptr<QMessageBox> alert(VorixQuitReview::makeAlert("PulseVorix", "A reviewed action is still running."));
    EXPECT_EQ(alert->text(), "Quit PulseVorix?");
    EXPECT_EQ(alert->informativeText(), "A reviewed action is still running. Quitting now may interrupt it.");
    QStringList buttons;
    for (QAbstractButton* button : alert->buttons()) buttons << button->text();
    EXPECT_TRUE(buttons.contains("Keep Running") && buttons.contains("Quit Anyway"));
    EXPECT_EQ(buttons.size(), 2);

    const struct {
        const char* how;
        std::function<void(QMessageBox&)> act;
        bool quits;
    } answers[] = {
        {"Keep Running", [](QMessageBox& a) { buttonNamed(a, "Keep Running")->click(); }, false},
        {"Escape",
         [](QMessageBox& a) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&a, &escape);
         },
         false},
        // The default button is the one that keeps the program running.
        {"Return",
         [](QMessageBox& a) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(&a, &enter);
         },
         false},
        // Tabbed to, the quitting button still leaves Return to the one that keeps the program.
        {"Return on Quit Anyway",
         [](QMessageBox& a) {
             QAbstractButton* quit = buttonNamed(a, "Quit Anyway");
             quit->setFocus();
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(quit, &enter);
         },
         false},
        {"Space on Quit Anyway",
         [](QMessageBox& a) {
             QAbstractButton* quit = buttonNamed(a, "Quit Anyway");
             quit->setFocus();
             for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                 QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                 QCoreApplication::sendEvent(quit, &space);
             }
         },
         true},
        {"Quit Anyway", [](QMessageBox& a) { buttonNamed(a, "Quit Anyway")->click(); }, true},
    };
    for (const auto& row : answers) {
        answerAlert(row.act);
        EXPECT_EQ(VorixQuitReview::shouldQuit("PulseVorix", QString("A diagnosis recording is still running.")),
                  row.quits)
            << row.how;
    }
}

TEST_F(Application, TheStartupVerdictWantsAVisibleMainWindowWithTheProductTitle) {
    auto app = make();
    EXPECT_EQ(PulseStartupCheck::verdict("PulseVorix"), 1) << "no window yet";
    app->launch();
    processEvents();
    EXPECT_EQ(PulseStartupCheck::verdict("PulseVorix"), 0);
    EXPECT_EQ(PulseStartupCheck::verdict("PulseVorix Beta"), 1);
    app->mainWindow()->setWindowState(Qt::WindowMinimized);
    processEvents();
    EXPECT_EQ(PulseStartupCheck::verdict("PulseVorix"), 1);
    app->mainWindow()->setWindowState(Qt::WindowNoState);
    app->mainWindow()->hide();
    EXPECT_EQ(PulseStartupCheck::verdict("PulseVorix"), 1);
}

TEST_F(Application, TurningFromOneLivePageToAnotherResetsSearchSelectionAndSortOnlyThen) {
    auto app = make();
    live->publishSnapshot(test::snapshotAt(Date::fromUnix(1'800'000'000), {{.pid = 10, .name = "nginx", .cpu = 1}}));
    const ProcessIdentity nginx{10, 1'700'000'000'000'000};
    const auto choose = [&] {
        live->setSearch("nginx");
        live->setSelection({nginx});
        live->setSortOrder({{ProcessSortKey::name, true}});
    };
    choose();
    app->openMainWindow();
    DashboardView* dashboard = app->mainWindow()->content()->dashboard();
    // The first live page shown resets nothing.
    dashboard->setDestination(QStringLiteral("Processes"));
    EXPECT_EQ(live->search(), "nginx");
    EXPECT_EQ(live->state().selection.size(), 1u);

    dashboard->setDestination(QStringLiteral("Ports"));
    EXPECT_TRUE(live->search().empty());
    EXPECT_TRUE(live->state().selection.empty());
    EXPECT_EQ(live->state().sortOrder, (ProcessSortOrder{{ProcessSortKey::port, true}}));

    live->setSortOrder({{ProcessSortKey::name, true}});
    dashboard->setDestination(QStringLiteral("Processes"));
    EXPECT_EQ(live->state().sortOrder, (ProcessSortOrder{{ProcessSortKey::cpu, false}}));

    // A page of another kind in between: the live page is shown afresh, nothing resets.
    choose();
    dashboard->setDestination(QStringLiteral("Diagnose"));
    dashboard->setDestination(QStringLiteral("Memory"));
    EXPECT_EQ(live->search(), "nginx");
    EXPECT_EQ(live->state().sortOrder, (ProcessSortOrder{{ProcessSortKey::name, true}}));
}

} // namespace
} // namespace pv
