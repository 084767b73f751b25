// The application's menu and tray panel as the application object builds them: the update items between
// About and Settings, the keys of Settings and Quit, the quit through the review, and the panel's toggles
// and placement.

#include "../live/live_model_services.hpp"
#include "offscreen_application.hpp"

#include "alerts/load_alert_settings_view.hpp"
#include "application/pulse_vorix_app.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis_services.hpp"
#include "lifecycle/app_updates.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "shell/main_window.hpp"
#include "agents/agent_status_menu.hpp"
#include "live_fixtures.hpp"
#include "shell/tray_status.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidgetAction>

namespace pv {
namespace {

class BusyDiagnosis : public DiagnosisViewModel {
public:
    explicit BusyDiagnosis(const std::filesystem::path& folder) : DiagnosisViewModel(test::diagnosisServices(folder)) {}
    using DiagnosisViewModel::setRecording;
};

class ApplicationMenu : public test::OffscreenApplicationTest {
protected:
    std::unique_ptr<PulseVorixApp> make(bool startupCheck) {
        auto ownLive = std::make_unique<test::TestLiveModel>(scripted.services());
        auto ownDiagnosis = std::make_unique<BusyDiagnosis>(scripted.folder);
        live = ownLive.get();
        diagnosis = ownDiagnosis.get();
        PulseVorixApp::Options options;
        options.startupCheck = startupCheck;
        options.review = [this](const QString&, const std::optional<QString>& work) {
            reviewed.push_back(work);
            return false;
        };
        options.loginService = VorixLaunchAtLogin::Service{
            [this] { return loginOn ? VorixLaunchAtLogin::Status::enabled : VorixLaunchAtLogin::Status::notRegistered; },
            [this] { return !loginFails && (loginOn = true); },
            [this] { return !(loginOn = false); },
        };
        return std::make_unique<PulseVorixApp>(std::move(ownLive), std::move(ownDiagnosis), std::move(options));
    }
    static QStringList itemTexts(const QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    static QAction* item(const QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    test::ScriptedServices scripted;
    test::TestLiveModel* live = nullptr;
    BusyDiagnosis* diagnosis = nullptr;
    std::vector<std::optional<QString>> reviewed;
    bool loginOn = false;
    bool loginFails = false;
};

TEST_F(ApplicationMenu, HoldsTheUpdateItemsBetweenAboutAndSettingsWithTheKeysLinuxUsersExpect) {
    auto app = make(false);
    app->launch();
    processEvents();
    QMenu& menu = *app->mainWindow()->applicationMenu();
    EXPECT_EQ(itemTexts(menu),
              (QStringList{"About PulseVorix", "-", "Check for Updates\u2026", "Automatically Check for Updates",
                           "Update will restart when current work finishes.",
                           "Updates require a configured signed release.", "-", "Settings\u2026", "-",
                           "Quit PulseVorix"}));
    emit menu.aboutToShow();
    // This build has no update feed: both items disabled, the note shown.
    EXPECT_TRUE(app->updates().started());
    EXPECT_FALSE(item(menu, "Check for Updates\u2026")->isEnabled());
    EXPECT_FALSE(item(menu, "Automatically Check for Updates")->isEnabled());
    EXPECT_TRUE(item(menu, "Updates require a configured signed release.")->isVisible());
    EXPECT_FALSE(item(menu, "Update will restart when current work finishes.")->isVisible());
    EXPECT_EQ(item(menu, "Settings\u2026")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item(menu, "Quit PulseVorix")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // A menu is a window of its own: it draws on the dark theme's surface, not the base style's light one.
    menu.adjustSize();
    const QImage shown = menu.grab().toImage();
    EXPECT_LT(qGray(shown.pixel(shown.width() - 3, shown.height() / 2)), 60);
}

TEST_F(ApplicationMenu, CtrlQGoesThroughTheQuitReviewAndCtrlCommaOpensSettings) {
    auto app = make(false);
    app->launch();
    processEvents();
    MainWindow* window = app->mainWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    diagnosis->setRecording(true);

    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(reviewed.size(), 1u);
    EXPECT_EQ(reviewed[0], "A diagnosis recording is still running.");

    auto settingsWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() && w->windowTitle() == "Settings";
        return n;
    };
    EXPECT_EQ(settingsWindows(), 0);
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    processEvents();
    EXPECT_EQ(settingsWindows(), 1);
    diagnosis->setRecording(false);

    // The load-alert settings of the program's own centre and live model, in one window that closing only
    // hides: opened again, it is the same window on the same tab.
    auto* settings = qobject_cast<LoadAlertSettingsView*>(app->settingsWindow());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(&settings->centre(), &app->alerts());
    EXPECT_EQ(&settings->live(), &app->live());
    settings->setSelectedTab(LoadAlertSettingsView::recentAlerts);
    settings->close();
    processEvents();
    EXPECT_EQ(settingsWindows(), 0);
    window->settingsAction()->trigger();
    processEvents();
    EXPECT_EQ(app->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->selectedTab(), LoadAlertSettingsView::recentAlerts);
}

TEST_F(ApplicationMenu, TheStartupCheckNeverStartsTheUpdateDriver) {
    auto app = make(true);
    app->launch();
    processEvents();
    EXPECT_FALSE(app->updates().started());
    emit app->mainWindow()->applicationMenu()->aboutToShow();
    EXPECT_FALSE(
        item(*app->mainWindow()->applicationMenu(), "Check for Updates\u2026")->isEnabled());
}

TEST_F(ApplicationMenu, TheTrayPanelsControlsMenuCarriesTheLoginAndNoticeToggles) {
    auto app = make(false);
    QMenu* menu = app->statusMenu()->controlsMenu();
    QCheckBox* login = nullptr;
    QCheckBox* notices = nullptr;
    for (QAction* action : menu->actions()) {
        auto* item = qobject_cast<QWidgetAction*>(action);
        if (!item) continue;
        for (QCheckBox* box : item->defaultWidget()->findChildren<QCheckBox*>()) {
            if (box->text() == "Launch at Login") login = box;
            if (box->text() == "Notify When Diagnosis Finishes") notices = box;
        }
    }
    ASSERT_NE(login, nullptr);
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(login->isChecked());
    login->click();
    EXPECT_TRUE(loginOn);
    EXPECT_TRUE(login->isChecked());
    EXPECT_TRUE(app->launchAtLogin().isEnabled());
    // The notice toggle reads the same settings file as the live model.
    EXPECT_EQ(notices->isChecked(), live->defaults()->boolean(VorixCompletionNotices::defaultsKey).value_or(false));
}

TEST_F(ApplicationMenu, TheTrayPanelStaysOnTheScreenWhenSessionsArriveAndShowsItsEdge) {
    auto app = make(false);
    TrayPanel* panel = app->tray()->panel();
    const QRect area = panel->screen()->availableGeometry();
    // Opened at the bottom corner, where a tray sits: the whole panel lies inside the screen's free area.
    panel->popUpAt(area.bottomRight());
    processEvents();
    EXPECT_TRUE(area.contains(panel->geometry())) << panel->geometry().y() << " " << panel->height();
    const int before = panel->height();

    // Agent sessions arrive while it shows: the list takes the place of the empty message, and still fits.
    std::vector<test::Proc> agents;
    for (int i = 0; i < 6; ++i)
        agents.push_back(test::Proc{.pid = 3000 + i, .name = "claude", .executable = "/usr/local/bin/claude",
                                    .memory = 100ULL << 20, .terminal = true});
    live->publishSnapshot(test::snapshotAt(live->now(), agents));
    ASSERT_TRUE(waitFor([&] { return panel->height() > before; }));
    processEvents();
    EXPECT_TRUE(area.contains(panel->geometry())) << panel->geometry().y() << " " << panel->height();

    // Its edge sets it off from whatever lies behind it; inside, the panel is black.
    const QImage image = panel->grab().toImage();
    const QColor edge = image.pixelColor(0, image.height() / 2);
    const QColor inside = image.pixelColor(4, image.height() - 4);
    EXPECT_GT(edge.greenF(), 0.15) << edge.name().toStdString();
    EXPECT_LT(inside.lightnessF(), 0.05) << inside.name().toStdString();
    panel->hide();
}

} // namespace
} // namespace pv
