// The Settings window over a real live model (snapshots published as a pass publishes them, a clock the test
// moves) and the real alert centre with its settings in a private defaults file; notices, where a test needs
// the server's answer, on a private bus with the fake notification server.

#include "alerts/load_alert_settings_view.hpp"

#include "../live/live_model_services.hpp"
#include "fake_notification_server.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"
#include "private_bus.hpp"
#include "temp_folder.hpp"

#include "alerts/alert_stepper.hpp"
#include "alerts/alerts_tab.hpp"
#include "alerts/load_alert_center.hpp"
#include "alerts/recent_alerts_tab.hpp"
#include "alerts/workload_limits_tab.hpp"
#include "common/date_text.hpp"
#include "desktop/desktop_workspace.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "shell/window_fit.hpp"
#include "stores/user_defaults.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/visible_row_list.hpp"

#include <QCheckBox>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace pv {
namespace {

using Kind = LoadAlert::Kind;
using test::Proc;

// A process named `name` running `executable` (its workload's key is "process:" + executable).
Proc process(std::int32_t pid, std::string name, std::string executable = {}, double cpu = 1) {
    Proc p;
    p.pid = pid;
    p.started = 1'700'000'000'000'000ULL + static_cast<std::uint64_t>(pid);
    p.name = name;
    p.executable = executable.empty() ? "/usr/bin/" + name : executable;
    p.cpu = cpu;
    return p;
}

std::vector<std::string> names(const std::vector<LoadContributor>& workloads) {
    std::vector<std::string> out;
    for (const LoadContributor& w : workloads)
        out.push_back(w.name());
    return out;
}

QStringList shown(QMenu* menu) {
    QStringList out;
    for (QAction* item : menu->actions())
        out << item->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SettingsWindow : public test::OffscreenApplicationTest {
protected:
    SettingsWindow() { live = std::make_unique<LiveViewModel>(scripted.services()); }

    LoadAlertCenter::Services services(bool installed, std::optional<QDBusConnection> bus = std::nullopt) {
        return LoadAlertCenter::Services{
            .defaults = live->defaults(),
            .installed = [installed] { return installed; },
            .notifier = bus ? std::make_shared<FreedesktopNotifier>(QStringLiteral("PulseVorix"), *bus)
                            : std::make_shared<FreedesktopNotifier>(QStringLiteral("PulseVorix")),
            .coreCount = [] { return 8; },
        };
    }
    // The centre as the program makes it, attached to the live model; the main window is a counter.
    LoadAlertSettingsView& make(bool installed = false, std::optional<QDBusConnection> bus = std::nullopt) {
        centre = std::make_unique<LoadAlertCenter>(services(installed, bus));
        centre->attach(*live, [this] { ++mainWindowOpened; });
        view = std::make_unique<LoadAlertSettingsView>(*centre, *live);
        view->show();
        processEvents();
        processEvents();
        return *view;
    }
    void publish(const std::vector<Proc>& processes) {
        live->publishSnapshot(test::snapshotAt(scripted.now, processes));
        processEvents();
    }
    void close() {
        view->close();
        processEvents();
        processEvents();
    }
    void reopen() {
        view->show();
        processEvents();
        processEvents();
    }
    // What the settings file holds now, read as the next start would read it.
    LoadAlertSettings stored() const {
        const UserDefaults file(scripted.defaultsFile());
        return LoadAlertSettings::read(file);
    }
    AlertsTab& alerts() { return *view->alertsTab(); }
    WorkloadLimitsTab& limits() { return *view->limitsTab(); }
    QStringList openMenu(QToolButton* button) {
        button->menu()->popup(QPoint(0, 0));
        processEvents();
        const QStringList items = shown(button->menu());
        return items;
    }
    QAction* item(QToolButton* button, const QString& text) {
        for (QAction* a : button->menu()->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    ScopedVariable locale{"LC_ALL", "en_US.UTF-8"};
    test::ScriptedServices scripted;
    std::unique_ptr<LiveViewModel> live;
    std::unique_ptr<LoadAlertCenter> centre;
    std::unique_ptr<LoadAlertSettingsView> view;
    int mainWindowOpened = 0;
};

TEST_F(SettingsWindow, ListsRunningWorkloadsOnItsTabOnlyWhileOpenAndKeepsTabAndSearchWhenClosed) {
    publish({process(10, "App 10"), process(11, "tool"), process(12, "App 2"), process(13, "tool")});
    LoadAlertSettingsView& w = make();
    EXPECT_EQ(w.size(), QSize(600, 700));
    EXPECT_EQ(w.tabs()->count(), 3);
    EXPECT_EQ(w.tabs()->tabText(1), "Workload limits");
    // It never counts as a window somebody watches.
    EXPECT_TRUE(live->state().visibleSurfaces.empty());
    EXPECT_TRUE(w.windowOpen());
    EXPECT_TRUE(w.availableWorkloads().empty());

    // Choosing the tab fills the list: one workload per key (the first), "App 2" before "App 10".
    w.setSelectedTab(LoadAlertSettingsView::workloadLimits);
    EXPECT_EQ(names(w.availableWorkloads()), (std::vector<std::string>{"App 2", "App 10", "tool"}));
    EXPECT_EQ(w.availableWorkloads()[2].owner().id().pid, 11);
    // New snapshots refill it while the tab shows.
    publish({process(20, "zsh"), process(21, "App 3")});
    EXPECT_EQ(names(w.availableWorkloads()), (std::vector<std::string>{"App 3", "zsh"}));

    limits().searchField()->setText("zs");
    EXPECT_EQ(w.workloadSearch(), "zs");
    close();
    EXPECT_FALSE(w.windowOpen());
    EXPECT_TRUE(w.availableWorkloads().empty());
    // Closed, it ignores snapshots.
    publish({process(30, "postgres")});
    EXPECT_TRUE(w.availableWorkloads().empty());

    // Reopened on the same tab with the same search, it lists the newest snapshot at once.
    reopen();
    EXPECT_TRUE(w.windowOpen());
    EXPECT_EQ(w.selectedTab(), LoadAlertSettingsView::workloadLimits);
    EXPECT_EQ(limits().searchField()->text(), "zs");
    EXPECT_EQ(names(w.availableWorkloads()), (std::vector<std::string>{"postgres"}));
    // Another tab lets the list be.
    w.setSelectedTab(LoadAlertSettingsView::alerts);
    publish({process(40, "nginx")});
    EXPECT_EQ(names(w.availableWorkloads()), (std::vector<std::string>{"postgres"}));
}

TEST_F(SettingsWindow, FitsWholeOnALaptopScreenAndKeepsItsSizeOnALargerOne) {
    LoadAlertSettingsView& settings = make();
    close();
    // A 1366 x 768 screen under a 32 px panel: the window and its frame fit, as wide as ever.
    const QSize laptop(1366, 768 - 32);
    settings.fitWithin(laptop);
    reopen();
    EXPECT_EQ(settings.width(), LoadAlertSettingsView::fixedWidth);
    EXPECT_LE(settings.height() + window_fit::frameAllowanceHeight, laptop.height());
    EXPECT_EQ(settings.minimumSize(), settings.maximumSize());
    // The shown form ends inside the shorter window: what it holds below scrolls.
    for (QScrollArea* form : settings.findChildren<QScrollArea*>())
        if (form->isVisible()) {
            EXPECT_LE(form->mapTo(&settings, QPoint(0, form->height())).y(), settings.height());
        }
    close();
    settings.fitWithin(QSize(2560, 1440));
    reopen();
    EXPECT_EQ(settings.size(), QSize(LoadAlertSettingsView::fixedWidth, LoadAlertSettingsView::fixedHeight));
}

TEST_F(SettingsWindow, StatusLineFollowsOtherWindowsAndThePausedLabelReplacesIt) {
    LoadAlertSettingsView& w = make();
    QLabel* status = alerts().statusText();
    EXPECT_EQ(status->text().toStdString(), "Watching in the background. Healthy captures are 30 seconds apart; "
                                            "sustained signals get a closer look.");
    EXPECT_FALSE(alerts().pausedSymbol()->isVisible());

    // Another window shows: the line says so from the next snapshot on (it is read at the window's events).
    const QUuid mainWindow = QUuid::createUuid();
    live->setSurfaceVisible(mainWindow, true);
    EXPECT_EQ(status->text().left(13), "Watching in t");
    publish({});
    EXPECT_EQ(status->text(), "Watching live while a diagnostic window is visible.");

    live->setPaused(true);
    processEvents();
    EXPECT_TRUE(w.isPaused());
    EXPECT_EQ(status->text(), "Monitoring is paused. Resume from the menu or main window.");
    EXPECT_TRUE(alerts().pausedSymbol()->isVisible());

    // Closed, the window ignores pauses and snapshots; reopening reads them.
    close();
    live->setPaused(false);
    live->setSurfaceVisible(mainWindow, false);
    publish({});
    EXPECT_TRUE(w.isPaused());
    reopen();
    EXPECT_FALSE(w.isPaused());
    EXPECT_FALSE(alerts().pausedSymbol()->isVisible());
    EXPECT_EQ(status->text().left(13), "Watching in t");
}

TEST_F(SettingsWindow, SnoozeRowOffersTheMenuWhileOnAndShowsARunningSnoozeUntilItEnds) {
    make();
    QToolButton* menu = alerts().snoozeMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_EQ(openMenu(menu), (QStringList{"15 minutes", "1 hour"}));
    menu->menu()->hide();

    centre->setEnabled(true);
    processEvents();
    EXPECT_TRUE(menu->isEnabled());
    struct Case {
        const char* item;
        double seconds;
    };
    for (const Case& c : {Case{"15 minutes", 900}, Case{"1 hour", 3600}}) {
        centre->setSnoozedUntil(std::nullopt);
        processEvents();
        ASSERT_TRUE(menu->isVisible());
        openMenu(menu);
        item(menu, c.item)->trigger();
        menu->menu()->hide();
        processEvents();
        ASSERT_TRUE(centre->snoozedUntil());
        EXPECT_EQ(*centre->snoozedUntil(), scripted.now.adding(c.seconds)) << c.item;
        EXPECT_FALSE(menu->isVisible());
        EXPECT_TRUE(alerts().resumeButton()->isVisible());
    }
    const std::string end = date_text::format(*centre->snoozedUntil(), date_text::Style::none,
                                              date_text::Style::shortStyle, "en_US");
    EXPECT_EQ(alerts().snoozedText()->text().toStdString(), "Alerts snoozed until " + end);

    // A running snooze shows even with alerts off.
    centre->setEnabled(false);
    processEvents();
    EXPECT_TRUE(alerts().resumeButton()->isVisible());

    // Resume ends the snooze and restarts the watchdog's windows, and changes nothing else.
    centre->setSnoozedUntil(std::nullopt);
    centre->setEnabled(true);
    centre->observe(test::snapshotAt(scripted.now, {process(50, "busy", {}, 300)}));
    ASSERT_GT(centre->watchdog().openWindowCount(), 0u);
    centre->setSnoozedUntil(scripted.now.adding(600));
    processEvents();
    const LoadAlertSettings before = stored();
    alerts().resumeButton()->click();
    processEvents();
    EXPECT_FALSE(centre->snoozedUntil());
    EXPECT_EQ(centre->watchdog().openWindowCount(), 0u);
    EXPECT_TRUE(centre->enabled());
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(menu->isVisible());

    // A snooze that ran out shows the menu the next time the window draws, before any snapshot clears it.
    centre->snooze(15);
    processEvents();
    ASSERT_TRUE(alerts().resumeButton()->isVisible());
    scripted.now = scripted.now.adding(16 * 60);
    view->grab();
    processEvents();
    EXPECT_TRUE(centre->snoozedUntil());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(alerts().resumeButton()->isVisible());
}

TEST_F(SettingsWindow, NotificationRowSaysWhatTheDesktopAnswered) {
    test::PrivateBus bus;
    const auto client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "pv-settings-client");
    const auto serverBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "pv-settings-server");
    struct Case {
        const char* name;
        bool installed;
        QStringList capabilities;
        bool enabled;
        // Visible: the text, "Open Notification Settings", "Allow system notifications…".
        std::optional<QString> text;
        bool openButton;
        bool allowButton;
    };
    const QString denied = "System notifications are off. Findings still appear in Recent alerts.";
    for (const Case& c : {
             Case{"installed, actions offered, on", true, {"body", "actions"}, true, std::nullopt, false, false},
             Case{"installed, no actions, on", true, {"body"}, true, denied, true, false},
             Case{"installed, no actions, off", true, {"body"}, false, std::nullopt, false, false},
             Case{"not installed, on", false, {"body", "actions"}, true,
                  QString("System notifications need the installed app."), false, false},
         }) {
        SCOPED_TRACE(c.name);
        auto server = std::make_unique<test::FakeNotificationServer>(serverBus, c.capabilities, 0);
        ASSERT_TRUE(server->serving());
        view.reset();
        make(c.installed, client);
        // The settings file outlives each case's centre.
        if (!c.enabled) centre->setEnabled(false);
        if (c.enabled) {
            centre->setEnabled(true);
            // The first show asked, and turning alerts on asks again: both answers are in before the row is read.
            if (c.installed) {
                ASSERT_TRUE(waitFor([&] { return server->answered() >= 2; }));
            }
        }
        processEvents();
        AlertsTab& tab = alerts();
        EXPECT_EQ(tab.notificationText()->isVisible(), c.text.has_value());
        if (c.text) {
            EXPECT_EQ(tab.notificationText()->text(), *c.text);
        }
        EXPECT_EQ(tab.openSettingsButton()->isVisible(), c.openButton);
        EXPECT_EQ(tab.allowButton()->isVisible(), c.allowButton);
        // A program that cannot post notices never asks the bus anything.
        if (!c.installed) {
            EXPECT_EQ(server->asked(), 0);
        }
        view.reset();
        centre.reset();
    }

    // Turned on before the server answered: the button that asks; once answered with actions, nothing. No event
    // is handled between turning on and reading the row, so the answer cannot be in yet.
    auto server = std::make_unique<test::FakeNotificationServer>(serverBus, QStringList{"actions"}, 0);
    centre = std::make_unique<LoadAlertCenter>(services(true, client));
    view = std::make_unique<LoadAlertSettingsView>(*centre, *live);
    view->show();
    centre->setEnabled(true);
    EXPECT_EQ(centre->authorization(), NotificationAuthorization::notDetermined);
    EXPECT_TRUE(alerts().allowButton()->isVisible());
    EXPECT_EQ(alerts().allowButton()->text(), "Allow system notifications\u2026");
    ASSERT_TRUE(waitFor([&] { return centre->authorization() == NotificationAuthorization::authorized; }));
    EXPECT_FALSE(alerts().allowButton()->isVisible());
    view.reset();
    centre.reset();
    server.reset();
    QDBusConnection::disconnectFromBus("pv-settings-client");
    QDBusConnection::disconnectFromBus("pv-settings-server");
}

TEST_F(SettingsWindow, OpeningNotificationSettingsStartsTheDesktopsOwnProgram) {
    test::TempFolder programs{"pv-settings-programs"};
    const auto stub = [&](const std::string& name) {
        const auto path = programs.path() / name;
        std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" > \"" << (programs.path() / "ran").string()
                            << "\"\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    const auto ran = [&] {
        std::ifstream in(programs.path() / "ran");
        std::string line;
        std::getline(in, line);
        return line;
    };
    ScopedVariable path("PATH", programs.path().string());
    stub("gnome-control-center");
    stub("systemsettings5");

    {
        // The button of the refused row starts GNOME's control centre on its notifications page.
        ScopedVariable desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        make();
        alerts().openSettingsButton()->click();
        EXPECT_TRUE(waitFor([&] { return !ran().empty(); }));
        EXPECT_EQ(ran(), "gnome-control-center notifications");
    }
    std::filesystem::remove(programs.path() / "ran");
    {
        // Plasma's program under the name this machine has.
        ScopedVariable desktop("XDG_CURRENT_DESKTOP", "KDE");
        EXPECT_TRUE(DesktopWorkspace::shared().openNotificationSettings());
        EXPECT_TRUE(waitFor([&] { return !ran().empty(); }));
        EXPECT_EQ(ran(), "systemsettings5 kcm_notifications");
    }
    for (const char* other : {"XFCE", "", "X-Cinnamon"}) {
        ScopedVariable desktop("XDG_CURRENT_DESKTOP", std::string(other));
        EXPECT_FALSE(DesktopWorkspace::shared().openNotificationSettings()) << other;
    }
    std::filesystem::remove(programs.path() / "gnome-control-center");
    ScopedVariable gnome("XDG_CURRENT_DESKTOP", "GNOME");
    EXPECT_FALSE(DesktopWorkspace::shared().openNotificationSettings());
}

TEST_F(SettingsWindow, SteppersShowTheStoredValueAndWriteOnlyWhenStepped) {
    make();
    // The steppers: 0-3 whole computer, 4 workload CPU, 5 limit duration, 6 resident memory, 7 growth,
    // 8 growth window, 9 thermal, 10 fan speed, 11 fan duration.
    struct Case {
        std::size_t stepper;
        std::function<void(LoadAlertCenter&)> store;
        const char* label;
        bool up;
        const char* after;
        bool canGoOn; // the same way, after the step
    };
    const auto policy = [](auto change) {
        return [change](LoadAlertCenter& c) {
            WatchdogPolicy p = c.watchdogPolicy();
            change(p);
            c.setWatchdogPolicy(p);
        };
    };
    for (const Case& c : std::vector<Case>{
             {0, [](LoadAlertCenter& a) { a.setCpuPercent(30); }, "CPU: 30% of all cores", true,
              "CPU: 50% of all cores", true},
             {3, [](LoadAlertCenter& a) { a.setCooldownMinutes(115); }, "Repeat cooldown: 115 minutes", true,
              "Repeat cooldown: 120 minutes", false},
             {4, policy([](WatchdogPolicy& p) { p.processCPUPercent = 795; }), "CPU: 795% (100% = one core)", true,
              "CPU: 800% (100% = one core)", false},
             {4, policy([](WatchdogPolicy& p) { p.processCPUPercent = 25; }), "CPU: 25% (100% = one core)", false,
              "CPU: 20% (100% = one core)", false},
             {4, policy([](WatchdogPolicy& p) { p.processCPUPercent = 5000; }), "CPU: 5000% (100% = one core)", false,
              "CPU: 800% (100% = one core)", true},
             {5, policy([](WatchdogPolicy& p) { p.processSeconds = 185.5; }),
              "CPU / memory limit duration: 185 seconds", true, "CPU / memory limit duration: 215 seconds", true},
             {7, policy([](WatchdogPolicy& p) { p.growthMB = 8100; }), "Growth: 8100 MiB and at least 50%", true,
              "Growth: 8192 MiB and at least 50%", false},
             {7, policy([](WatchdogPolicy& p) { p.growthMB = 200; }), "Growth: 200 MiB and at least 50%", false,
              "Growth: 128 MiB and at least 50%", false},
             {8, policy([](WatchdogPolicy& p) { p.growthSeconds = 150; }), "Growth window: 2 minutes", true,
              "Growth window: 3 minutes", true},
             {9, policy([](WatchdogPolicy& p) { p.thermalSeconds = 1e300; }),
              "Thermal duration: 9223372036854775807 seconds", false, "Thermal duration: 600 seconds", true},
         }) {
        SCOPED_TRACE(c.label);
        c.store(*centre);
        processEvents();
        AlertStepper* stepper = alerts().steppers().at(c.stepper);
        EXPECT_EQ(stepper->text(), c.label);
        // Showing a value out of range writes nothing.
        const LoadAlertSettings before = stored();
        stepper->grab();
        EXPECT_EQ(stored(), before);

        (c.up ? stepper->upButton() : stepper->downButton())->click();
        processEvents();
        EXPECT_EQ(stepper->text(), c.after);
        EXPECT_EQ((c.up ? stepper->upButton() : stepper->downButton())->isEnabled(), c.canGoOn);
        // The step went through the centre, which stored it.
        EXPECT_EQ(stored(), centre->settings());
        EXPECT_NE(stored(), before);
    }
    EXPECT_EQ(centre->watchdogPolicy().processSeconds, 215.5);
    EXPECT_EQ(centre->watchdogPolicy().growthSeconds, 210);
}

TEST_F(SettingsWindow, KindTogglesEditOnlyTheirKind) {
    make();
    WatchdogPolicy tuned;
    tuned.processCPUPercent = 350;
    tuned.fanSeconds = 240;
    tuned.limits["agent:claude"] = {"claude session", 200, 6};
    centre->setWatchdogPolicy(tuned);
    processEvents();
    const std::vector<Kind> order{Kind::processCPU, Kind::largeMemory, Kind::memoryGrowth, Kind::thermal, Kind::fans};
    ASSERT_EQ(alerts().kindToggles().size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        QCheckBox* toggle = alerts().kindToggles()[i];
        const bool was = tuned.kinds.contains(order[i]);
        EXPECT_EQ(toggle->isChecked(), was) << i;
        toggle->click();
        EXPECT_EQ(centre->watchdogPolicy().kinds.contains(order[i]), !was) << i;
        EXPECT_EQ(stored().watchdogPolicy.kinds.contains(order[i]), !was) << i;
        // A switched-off kind leaves its steppers usable.
        EXPECT_TRUE(alerts().steppers()[4]->upButton()->isEnabled());
        toggle->click();
        EXPECT_EQ(centre->watchdogPolicy(), tuned) << i;
    }
}

// A change the settings file will not take (its folder cannot be written) is not shown as made: the window
// shows the stored value again and says the change could not be saved, and a later change that is written
// carries none of the refused ones into the file.
TEST_F(SettingsWindow, AChangeThatCannotBeStoredShowsTheStoredValueAndSaysSo) {
    make();
    centre->setCpuPercent(30);
    processEvents();
    EXPECT_FALSE(view->saveFailedText()->isVisibleTo(view.get()));
    const std::filesystem::path folder = scripted.defaultsFile().parent_path();
    const std::filesystem::path aside = folder.string() + ".aside";
    std::filesystem::rename(folder, aside);
    std::ofstream(folder) << "not a folder";

    AlertStepper* cpu = alerts().steppers().at(0);
    cpu->upButton()->click();
    alerts().enabledToggle()->click();
    centre->ignore("process:/usr/bin/zsh", "zsh");
    WatchdogPolicy policy = centre->watchdogPolicy();
    policy.limits["process:/usr/bin/zsh"] = {"zsh", 90, 4};
    centre->setWatchdogPolicy(policy);
    processEvents();
    EXPECT_EQ(cpu->text(), "CPU: 30% of all cores");
    EXPECT_FALSE(alerts().enabledToggle()->isChecked());
    EXPECT_TRUE(centre->ignored().empty());
    EXPECT_TRUE(centre->watchdogPolicy().limits.empty());
    EXPECT_TRUE(view->saveFailedText()->isVisibleTo(view.get()));
    EXPECT_EQ(view->saveFailedText()->text(), "The change could not be saved locally. The stored setting is shown.");

    std::filesystem::remove(folder);
    std::filesystem::rename(aside, folder);
    cpu->upButton()->click();
    processEvents();
    EXPECT_EQ(cpu->text(), "CPU: 50% of all cores");
    EXPECT_FALSE(view->saveFailedText()->isVisibleTo(view.get()));
    const LoadAlertSettings file = stored();
    EXPECT_EQ(file.cpuPercent, 50);
    EXPECT_FALSE(file.enabled);
    EXPECT_TRUE(file.ignored.empty());
    EXPECT_TRUE(file.watchdogPolicy.limits.empty());
}

TEST_F(SettingsWindow, WorkloadMenusOfferTheRunningWorkloadsWhenOpened) {
    LoadAlertSettingsView& w = make();
    w.setSelectedTab(LoadAlertSettingsView::workloadLimits);
    QToolButton* add = limits().addMenu();
    QToolButton* mute = limits().muteMenu();
    // Nothing to pick from before the first snapshot.
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(mute->isEnabled());

    std::vector<Proc> running{process(10, "App 10"), process(11, "App 2"), process(12, "Fish & Chips"),
                              process(13, "App 2")};
    for (int i = 0; i < 100; ++i)
        running.push_back(process(100 + i, "worker " + std::to_string(1000 + i)));
    publish(running);
    EXPECT_TRUE(add->isEnabled());
    const QStringList offered = openMenu(add);
    ASSERT_EQ(offered.size(), 80);
    EXPECT_EQ(offered.mid(0, 3), (QStringList{"App 2", "App 10", "Fish & Chips"}));
    // The open menu stays as it was filled while snapshots come.
    const QList<QAction*> filled = add->menu()->actions();
    publish({process(500, "Alpha")});
    EXPECT_EQ(add->menu()->actions(), filled);
    add->menu()->hide();
    publish(running);

    // A search without a match empties the menus but leaves them usable.
    limits().searchField()->setText("no such workload");
    EXPECT_TRUE(openMenu(mute).isEmpty());
    mute->menu()->hide();
    EXPECT_TRUE(mute->isEnabled());
    limits().searchField()->setText("CHIP");
    EXPECT_EQ(openMenu(add), (QStringList{"Fish & Chips"}));

    // Adding takes the general limits; adding again starts over from them.
    WatchdogPolicy general = centre->watchdogPolicy();
    general.processCPUPercent = 150;
    general.memoryGB = 12;
    centre->setWatchdogPolicy(general);
    add->menu()->actions().front()->trigger();
    add->menu()->hide();
    processEvents();
    const std::string key = "process:/usr/bin/Fish & Chips";
    ASSERT_EQ(centre->watchdogPolicy().limits.count(key), 1u);
    EXPECT_EQ(centre->watchdogPolicy().limits.at(key), (WorkloadAlertLimit{"Fish & Chips", 150, 12}));
    limits().limitRows().at(0).cpu->upButton()->click();
    EXPECT_EQ(centre->watchdogPolicy().limits.at(key).cpuPercent, 160);
    openMenu(add);
    add->menu()->actions().front()->trigger();
    add->menu()->hide();
    EXPECT_EQ(centre->watchdogPolicy().limits.at(key), (WorkloadAlertLimit{"Fish & Chips", 150, 12}));
    EXPECT_EQ(stored().watchdogPolicy, centre->watchdogPolicy());

    // Muting twice keeps one entry.
    for (int i = 0; i < 2; ++i) {
        openMenu(mute);
        mute->menu()->actions().front()->trigger();
        mute->menu()->hide();
    }
    EXPECT_EQ(centre->ignored(), (std::map<std::string, std::string>{{key, "Fish & Chips"}}));
    EXPECT_EQ(stored().ignored, centre->ignored());
}

TEST_F(SettingsWindow, LimitsListByKeyAndMutesByName) {
    make();
    view->setSelectedTab(LoadAlertSettingsView::workloadLimits);
    EXPECT_TRUE(limits().nothingMuted()->isVisible());
    EXPECT_EQ(limits().nothingMuted()->text(), "Nothing muted");

    WatchdogPolicy policy;
    policy.limits = {{"process:/usr/bin/zsh", {"zsh", 1595, 128}},
                     {"app:/opt/Code.app", {"Code", 25, 1}},
                     {"agent:claude", {"claude session", 80, 4}}};
    centre->setWatchdogPolicy(policy);
    centre->ignore("process:/usr/bin/zed", "zed");
    centre->ignore("process:/usr/bin/Zed", "Zed");
    centre->ignore("app:/opt/Slack.app", "Slack");
    processEvents();

    const auto& rows = limits().limitRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name->text(), "claude session");
    EXPECT_EQ(rows[1].name->text(), "Code");
    EXPECT_EQ(rows[2].name->text(), "zsh");
    EXPECT_EQ(rows[2].cpu->text(), "CPU: 1595%");
    EXPECT_EQ(rows[2].memory->text(), "Resident memory: 128 GiB");
    // The limit's own steppers stop at 1600 and 20, and at 128 and 1.
    rows[2].cpu->upButton()->click();
    EXPECT_EQ(limits().limitRows()[2].cpu->text(), "CPU: 1600%");
    EXPECT_FALSE(limits().limitRows()[2].cpu->upButton()->isEnabled());
    EXPECT_FALSE(limits().limitRows()[2].memory->upButton()->isEnabled());
    limits().limitRows()[1].cpu->downButton()->click();
    EXPECT_EQ(centre->watchdogPolicy().limits.at("app:/opt/Code.app").cpuPercent, 20);
    EXPECT_FALSE(limits().limitRows()[1].cpu->downButton()->isEnabled());
    EXPECT_FALSE(limits().limitRows()[1].memory->downButton()->isEnabled());

    EXPECT_FALSE(limits().nothingMuted()->isVisible());
    std::vector<QString> muted;
    for (const auto& row : limits().muteRows())
        muted.push_back(row.name->text());
    EXPECT_EQ(muted, (std::vector<QString>{"Slack", "Zed", "zed"}));
    limits().muteRows()[1].unmute->click();
    processEvents();
    EXPECT_EQ(centre->ignored().count("process:/usr/bin/Zed"), 0u);
    EXPECT_EQ(stored().ignored, centre->ignored());

    // Removing every limit leaves the search field and the menu.
    while (!limits().limitRows().empty()) {
        limits().limitRows().front().remove->click();
        processEvents();
    }
    EXPECT_TRUE(centre->watchdogPolicy().limits.empty());
    EXPECT_TRUE(limits().searchField()->isVisible());
    EXPECT_TRUE(limits().addMenu()->isVisible());
}

// A settings file of thousands of limits and mutes: the lists are made when their tab is first shown, hold
// widgets only for the rows in sight, bring the rows of the end into sight on scrolling, and change in place
// (a mute removed elsewhere leaves the rows in sight as they are). Nothing is written by showing them.
TEST_F(SettingsWindow, LongListsMakeRowsOnlyForWhatIsInSight) {
    WatchdogPolicy policy;
    std::map<std::string, std::string> ignored;
    for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(10000 + i);
        policy.limits["process:/usr/bin/w" + n] = {"w" + n, 150, 8};
        ignored["process:/usr/bin/m" + n] = "m" + n;
    }
    live->defaults()->set(LoadAlertSettings::watchdogKey, policy.document());
    live->defaults()->set(LoadAlertSettings::ignoredKey, ignored);
    const auto fileNow = [&] {
        std::ifstream in(scripted.defaultsFile());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string file = fileNow();
    make();
    EXPECT_EQ(limits().limitList(), nullptr);
    EXPECT_TRUE(limits().limitRows().empty());

    view->setSelectedTab(LoadAlertSettingsView::workloadLimits);
    processEvents();
    ASSERT_NE(limits().limitList(), nullptr);
    EXPECT_EQ(limits().limitList()->model()->rowCount(), 2000);
    EXPECT_EQ(limits().muteList()->model()->rowCount(), 2000);
    const auto rows = limits().limitRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 10u);
    EXPECT_EQ(rows.front().name->text(), "w10000");
    EXPECT_LE(limits().muteRows().size(), 12u);
    // The Alerts tab's twelve steppers and two for each limit row in sight: not two for each of 2,000 limits.
    const QList<QWidget*> widgets = view->findChildren<QWidget*>();
    EXPECT_LT(std::count_if(widgets.begin(), widgets.end(), [](QWidget* w) { return dynamic_cast<AlertStepper*>(w); }),
              40);

    limits().limitList()->scrollToBottom();
    processEvents();
    const auto end = limits().limitRows();
    ASSERT_FALSE(end.empty());
    EXPECT_LE(end.size(), 10u);
    EXPECT_EQ(end.back().name->text(), "w11999");
    EXPECT_EQ(fileNow(), file);
    end.back().cpu->upButton()->click();
    EXPECT_EQ(centre->watchdogPolicy().limits.at("process:/usr/bin/w11999").cpuPercent, 160);
    EXPECT_EQ(end.back().cpu->text(), "CPU: 160%");

    const auto mutes = limits().muteRows();
    ASSERT_GE(mutes.size(), 2u);
    centre->unignore("process:/usr/bin/m11999");
    processEvents();
    EXPECT_EQ(limits().muteList()->model()->rowCount(), 1999);
    const auto after = limits().muteRows();
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0].widget, mutes[0].widget);
    EXPECT_EQ(after[1].widget, mutes[1].widget);
    EXPECT_EQ(after[0].name->text(), "m10000");

    EXPECT_EQ(stored().watchdogPolicy.limits.size(), 2000u);
    EXPECT_EQ(stored().ignored.size(), 1999u);
}

TEST_F(SettingsWindow, RecentAlertsLeadToTheirPageAndClearOnRequest) {
    const Proc node = process(60, "node");
    publish({node, process(61, "zsh")});
    make();
    view->setSelectedTab(LoadAlertSettingsView::recentAlerts);
    RecentAlertsTab& tab = *view->recentTab();
    EXPECT_TRUE(tab.emptyText()->isVisible());
    EXPECT_EQ(tab.emptyText()->text(), "No sustained problems detected while alerts were enabled.");
    EXPECT_FALSE(tab.clearButton()->isEnabled());

    const Date at = scripted.now;
    centre->setRecent({
        RecentAlert{"d", at, Kind::memoryGrowth, "Growing workload memory", "node · 6 minutes.", node.id()},
        RecentAlert{"c", at, Kind::fans, "Sustained high fan speed", "2 minutes. Open Fans & heat to investigate.",
                    std::nullopt},
        RecentAlert{"b", at, Kind::thermal, "Sustained thermal pressure", "60 seconds.", std::nullopt},
        RecentAlert{"a", at, Kind::cpu, "Sustained CPU load", "6.1 of 8 cores busy for 95 seconds.", std::nullopt},
    });
    processEvents();
    EXPECT_FALSE(tab.emptyText()->isVisible());
    ASSERT_EQ(tab.rows().size(), 4u);
    std::vector<QString> buttons;
    for (const auto& row : tab.rows())
        buttons.push_back(row.open->text());
    EXPECT_EQ(buttons, (std::vector<QString>{"Inspect current readings", "Investigate Fans & heat",
                                             "Investigate Fans & heat", "Inspect current readings"}));
    EXPECT_EQ(tab.rows()[0].title->text(), "Growing workload memory");
    EXPECT_EQ(tab.rows()[0].body->text(), "node · 6 minutes.");
    EXPECT_EQ(tab.rows()[0].time->text().toStdString(),
              date_text::format(at, date_text::Style::none, date_text::Style::shortStyle, "en_US"));

    // A growth alert selects its process, still sampled, and asks for the Memory page.
    tab.rows()[0].open->click();
    EXPECT_EQ(live->state().selection, (std::unordered_set<ProcessIdentity>{node.id()}));
    EXPECT_EQ(live->state().requestedDestination, std::optional<std::string>("Memory"));
    EXPECT_EQ(mainWindowOpened, 1);
    // A fan alert names no process and still opens its page, leaving the selection.
    tab.rows()[1].open->click();
    EXPECT_EQ(live->state().requestedDestination, std::optional<std::string>("Fans & heat"));
    EXPECT_EQ(live->state().selection, (std::unordered_set<ProcessIdentity>{node.id()}));
    EXPECT_EQ(mainWindowOpened, 2);

    const LoadAlertSettings before = stored();
    tab.clearButton()->click();
    processEvents();
    EXPECT_TRUE(centre->recent().empty());
    EXPECT_TRUE(tab.rows().empty());
    EXPECT_TRUE(tab.emptyText()->isVisible());
    EXPECT_FALSE(tab.clearButton()->isEnabled());
    EXPECT_EQ(stored(), before);
}

} // namespace
} // namespace pv
