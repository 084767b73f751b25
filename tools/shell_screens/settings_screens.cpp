/*
 * Builds the Settings window several times over, each time in a prepared state, and writes a
 * picture of every state. Each block makes its own alert centre and a view over it, changes the
 * centre through its setters, picks a tab and saves, so nothing set in one block reaches the next.
 * The live model is the one thing all the views share. Within a block the order matters: a shot
 * shows what the calls before it left behind, and later shots build on earlier ones.
 */
#include "settings_screens.hpp"
#include "screen_capture.hpp"

#include "alerts/alerts_tab.hpp"
#include "alerts/load_alert_notices.hpp"
#include "alerts/load_contributors.hpp"
#include "alerts/load_alert_center.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "alerts/workload_limits_tab.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "live/model/live_view_model.hpp"
#include "stores/user_defaults.hpp"
#include "theme/pulse_theme.hpp"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <map>
#include <string>

namespace {

using screens::save;
using screens::settle;

// Defaults stay null here, so a block that wants a settings file puts its own in afterwards, as
// the last one does. The core count is fixed at 8 so that it does not vary with the machine
// drawing the pictures.
pv::LoadAlertCenter::Services runOnly(bool installed) {
    return pv::LoadAlertCenter::Services{
        .defaults = nullptr,
        .installed = [installed] { return installed; },
        .notifier = std::make_shared<pv::FreedesktopNotifier>(QStringLiteral("PulseVorix")),
        .coreCount = [] { return 8; },
    };
}

// The date counts back from now: 14 minutes ago becomes now minus 840 seconds. The last field
// stays empty, where sameNamedPair fills in the owner's id.
pv::RecentAlert recent(const char* id, double minutesAgo, pv::LoadAlert::Kind kind, const char* title,
                       const char* body) {
    return pv::RecentAlert{id, pv::Date::now().adding(-minutesAgo * 60), kind, title, body, std::nullopt};
}

// The notices of one pass about two processes of one name, written as the centre writes them.
std::vector<pv::RecentAlert> sameNamedPair(double minutesAgo) {
    std::vector<pv::LiveProcess> processes;
    // Same name, path and load; only the pid and the start time derived from it differ, so the pid
    // is what can tell the two notices apart.
    for (const int pid : {48211, 48230})
        processes.emplace_back(pv::ProcessIdentity{pid, 1'700'000'000'000'000ull + static_cast<unsigned>(pid)}, 1,
                               getuid(), "python3", "/usr/bin/python3", "", 150.0, 300ull << 20, false, false,
                               std::vector<pv::ListeningPort>{}, false, std::nullopt, std::nullopt, std::nullopt);
    const pv::Date at = pv::Date::now().adding(-minutesAgo * 60);
    std::vector<pv::LoadAlert> alerts;
    for (const pv::LoadContributor& workload : pv::LoadContributors::group(processes))
        alerts.emplace_back(pv::LoadAlert::Kind::processCPU, at.adding(-180), at, 3.1, 8,
                            pv::MemoryPressureLevel::normal, workload.detached(),
                            std::string("Used 1.5 cores on average, above the 100% limit."));
    // Runs once the list is complete, because whether a title needs its pid depends on the other
    // alerts in the batch. The flags are matched to the alerts by index below.
    const std::vector<bool> withPid = pv::alert_notices::namedWithPid(alerts);
    std::vector<pv::RecentAlert> out;
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        const auto content = pv::alert_notices::content(alerts[i], true, withPid[i]);
        out.push_back(pv::RecentAlert{"pair-" + std::to_string(i), at, alerts[i].kind(), content.title, content.body,
                                      alerts[i].contributor()->owner().id()});
    }
    return out;
}

// Call it after a save: the bar's maximum is only right once layout has run, and save lets that
// happen. A tab without a scroll area is left as it is.
void scrollToEnd(QWidget* tab) {
    if (auto* scroll = tab->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

} // namespace

bool settingsScreens(pv::LiveViewModel& live, const QDir& folder) {
    // The program's own look for every stock widget, so the menus draw as the program draws them.
    pv::applyApplicationTheme();
    // Results are gathered with &=, which does not short-circuit, so one failed file turns the
    // result false while the remaining shots are still drawn.
    bool ok = true;
    {
        // The centre is declared before the view that refers to it, so it is destroyed after it.
        pv::LoadAlertCenter centre(runOnly(false));
        pv::LoadAlertSettingsView view(centre, live);
        pv::pulseTheme(&view);
        view.show();
        ok &= save(&view, folder.filePath(QStringLiteral("settings-alerts.png")));
        scrollToEnd(view.alertsTab());
        ok &= save(&view, folder.filePath(QStringLiteral("settings-alerts-end.png")));

        view.setSelectedTab(pv::LoadAlertSettingsView::recentAlerts);
        ok &= save(&view, folder.filePath(QStringLiteral("settings-recent-empty.png")));
    }
    {
        // Installed, but no notification server answers here: notices count as refused.
        pv::LoadAlertCenter centre(runOnly(true));
        pv::LoadAlertSettingsView view(centre, live);
        pv::pulseTheme(&view);
        view.show();
        centre.setEnabled(true);
        QElapsedTimer waited;
        waited.start();
        // The answer arrives through the event loop, so events are pumped until it is known. The
        // 20 ms is a ceiling for one call, not a wait; after five seconds the shot is taken
        // anyway.
        while (centre.authorization() == pv::NotificationAuthorization::notDetermined && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        centre.snooze(60);
        ok &= save(&view, folder.filePath(QStringLiteral("settings-alerts-snoozed.png")));

        // A copy is edited and handed back whole. The keys cover three kinds of workload: an
        // application, an agent and a single executable.
        pv::WatchdogPolicy policy = centre.watchdogPolicy();
        policy.limits["app:/opt/Visual Studio Code.app"] = {"Visual Studio Code", 300, 8};
        policy.limits["agent:claude"] = {"claude session", 120, 4};
        policy.limits["process:/usr/bin/node"] = {"node", 1600, 128};
        centre.setWatchdogPolicy(policy);
        centre.ignore("process:/usr/lib/tracker-miner-fs-3", "tracker-miner-fs-3");
        centre.ignore("app:/opt/Slack.app", "Slack");
        view.setSelectedTab(pv::LoadAlertSettingsView::workloadLimits);
        ok &= save(&view, folder.filePath(QStringLiteral("settings-limits.png")));
        scrollToEnd(view.limitsTab());
        ok &= save(&view, folder.filePath(QStringLiteral("settings-limits-end.png")));

        // The add menu as it opens over the window.
        view.limitsTab()->searchField()->setText(QString());
        QToolButton* add = view.limitsTab()->addMenu();
        QMenu* menu = add->menu();
        // popup returns at once, where exec would block here until the menu closed. The point is
        // the button's lower left corner.
        menu->popup(add->mapToGlobal(QPoint(0, add->height())));
        settle();
        // The menu is a window of its own, so grabbing the view leaves it out and it is painted on
        // top. With the view at (100, 50) and the menu at (400, 300) on screen, it lands at (300,
        // 250).
        QImage image = view.grab().toImage();
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&image);
            painter.drawPixmap(view.mapFromGlobal(menu->pos()), menu->grab());
        }
        const QString menuFile = folder.filePath(QStringLiteral("settings-limits-menu.png"));
        const bool menuSaved = image.save(menuFile);
        std::printf("%s %s\n", menuSaved ? "wrote" : "FAILED", qPrintable(menuFile));
        ok &= menuSaved;
        menu->hide();

        // Newest first: the pair at 1 minute, then 2, 14 and 31 minutes ago.
        std::vector<pv::RecentAlert> recentAlerts = sameNamedPair(1);
        for (pv::RecentAlert& alert : std::vector<pv::RecentAlert>{
            recent("3", 2, pv::LoadAlert::Kind::processCPU, "Sustained workload CPU",
                   "Visual Studio Code and its helpers \u00b7 3 minutes. Used 3.4 cores on average, above the 300% limit."),
            recent("2", 14, pv::LoadAlert::Kind::thermal, "Sustained thermal pressure",
                   "2 minutes. The thermal zones stayed above their passive trip point."),
            recent("1", 31, pv::LoadAlert::Kind::memory, "Memory pressure: Warning",
                   "Pressure stayed elevated for 95 seconds. node holds the most memory (6.2 GiB)."),
             })
            recentAlerts.push_back(std::move(alert));
        centre.setRecent(recentAlerts);
        view.setSelectedTab(pv::LoadAlertSettingsView::recentAlerts);
        ok &= save(&view, folder.filePath(QStringLiteral("settings-recent.png")));
    }
    {
        // Long lists: each shows a few rows and scrolls.
        pv::LoadAlertCenter centre(runOnly(false));
        pv::LoadAlertSettingsView view(centre, live);
        pv::pulseTheme(&view);
        view.show();
        pv::WatchdogPolicy policy = centre.watchdogPolicy();
        std::map<std::string, std::string> ignored;
        // Numbers run from 1000 to 1399, all four digits long, so the map's text order is also the
        // numeric order.
        for (int i = 0; i < 400; ++i) {
            const std::string n = std::to_string(1000 + i);
            policy.limits["process:/usr/bin/worker-" + n] = {"worker " + n, 150, 8};
            ignored["process:/usr/libexec/helper-" + n] = "helper " + n;
        }
        centre.setWatchdogPolicy(policy);
        centre.setIgnored(ignored);
        view.setSelectedTab(pv::LoadAlertSettingsView::workloadLimits);
        ok &= save(&view, folder.filePath(QStringLiteral("settings-limits-long.png")));
        scrollToEnd(view.limitsTab());
        ok &= save(&view, folder.filePath(QStringLiteral("settings-limits-long-end.png")));
    }
    {
        // A settings file that cannot be written: the window says so under its tabs.
        auto services = runOnly(false);
        // /dev/null is a device and not a folder, so no file can be created beneath it, even by
        // root.
        services.defaults = std::make_shared<pv::UserDefaults>("/dev/null/PulseVorix/defaults.json");
        pv::LoadAlertCenter centre(std::move(services));
        pv::LoadAlertSettingsView view(centre, live);
        pv::pulseTheme(&view);
        view.show();
        // Changing a setting gives the centre something to save, and so a failure to show.
        centre.setCpuPercent(90);
        ok &= save(&view, folder.filePath(QStringLiteral("settings-save-failed.png")));
    }
    return ok;
}
