// Draws the application's windows to PNG files:
//   pv_shell_screens <folder>
// one file per sidebar destination (the main window as it shows), the processes page grouped, with no match,
// with a selection, in the narrowest window and before the first pass, the hover bubble of "feels slow now",
// the application menu open, the tray panel, the quit review, the stop review (shown, never confirmed), the
// live pages' status bar with its popovers (footer-*, memory-and-thermals*, workload-help, stop-history*), the
// terminal start-up sheet (terminal-startup*), the Settings window's tabs (settings-*), the agent wall with its
// cards and link sheet (agent-*), the agent hook set-up sheet (agent-hook-sheet-*), the tray panel over
// scripted sessions with its menu and the tray glyphs (tray-panel-*, tray-glyphs), and the audit pages over
// made-up trees (app-access-*, configuration-*), and the processes page grouped by App over a crafted proc tree
// of desktop applications (processes-by-app-*). Run it under a virtual display (xvfb-run) so the windows are
// real.

#include "agent_status_screens.hpp"
#include "app_identity_screens.hpp"
#include "agent_wall_screens.hpp"
#include "audit_screens.hpp"
#include "investigation_screens.hpp"
#include "metric_screens.hpp"
#include "screen_capture.hpp"

#include "application/pulse_vorix_app.hpp"
#include "audits/app_access_view.hpp"
#include "agents/agent_status_menu.hpp"
#include "application/quit_review.hpp"
#include "live/inspector/process_inspector_view.hpp"
#include "live/page/live_workloads_view.hpp"
#include "live/review/stop_review_view.hpp"
#include "live/table/process_table_view.hpp"
#include "live_status_screens.hpp"
#include "settings_screens.hpp"
#include "shell/dashboard_routing.hpp"
#include "shell/main_window.hpp"
#include "shell/shell_texts.hpp"
#include "shell/sidebar.hpp"
#include "shell/tray_status.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/help_overlay.hpp"
#include "pv_process.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using screens::save;
using screens::saveFocused;
using screens::settle;

// The inspector of `process` on `page` at the inspector pane's ideal width, drawn at its whole height, with
// the understanding panel's two checks run when `checks` is set.
bool inspectorShot(pv::LiveViewModel& live, pv::LivePage page, const pv::LiveProcess& process, bool checks,
                   const QString& file, bool expand = false) {
    QWidget pane;
    pv::pulseTheme(&pane);
    pane.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inspector = new pv::ProcessInspectorView(live, page);
    layout->addWidget(inspector);
    inspector->inspect(process);
    pane.resize(320, 400);
    pane.show();
    settle();
    if (checks) {
        inspector->understanding()->validateButton()->click();
        inspector->understanding()->startupButton()->click();
        for (int i = 0; i < 100 && (inspector->understanding()->state().validating() ||
                                    inspector->understanding()->state().inspecting()); ++i) {
            QThread::msleep(10);
            settle();
        }
    }
    if (expand)
        for (QWidget* child : inspector->understanding()->findChildren<QWidget*>())
            if (auto* group = dynamic_cast<pv::DisclosureGroup*>(child)) group->setExpanded(true);
    settle();
    pane.resize(320, layout->totalHeightForWidth(320));
    return save(&pane, file);
}

// The understanding panel of a real shell script started by its own name, whose autostart entry (in a
// private config home) the start-up check finds, with its lists opened.
bool startupMatchShot(pv::LiveViewModel& live, const QString& file) {
    QTemporaryDir temp;
    const QString bin = temp.filePath(QStringLiteral("bin")), script = bin + QStringLiteral("/x-sync");
    QDir().mkpath(bin);
    QDir().mkpath(temp.filePath(QStringLiteral("config/autostart")));
    QFile program(script);
    if (!program.open(QIODevice::WriteOnly)) return false;
    // It says when it runs: by then its interpreter holds the command line the kernel gave it.
    program.write("#!/bin/sh\necho ready\nwhile :; do sleep 1; done\n");
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile entry(temp.filePath(QStringLiteral("config/autostart/x-sync.desktop")));
    if (!entry.open(QIODevice::WriteOnly)) return false;
    entry.write(("[Desktop Entry]\nType=Application\nName=X Sync\nExec=" + script.toStdString() + " --start\n").c_str());
    entry.close();
    int ready[2];
    if (pipe(ready) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        dup2(ready[1], STDOUT_FILENO);
        if (chdir(bin.toLocal8Bit().constData()) == 0) execl("./x-sync", "./x-sync", "--start", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char line[6] = {};
    const bool started = read(ready[0], line, sizeof line) == sizeof line;
    close(ready[0]);
    PVProcessInfo info{};
    if (!started || pv_process(child, &info) != 1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }
    const pv::LiveProcess process(pv::ProcessIdentity{child, info.startMicros}, getpid(), getuid(), "x-sync", info.path,
                                  bin.toStdString(), 0.1, 2ULL << 20, false, false, {}, false, std::nullopt,
                                  std::nullopt, std::nullopt);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", temp.filePath(QStringLiteral("config")).toLocal8Bit());
    const bool ok = inspectorShot(live, pv::LivePage::workloads, process, true, file, true);
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return ok;
}

// One pass of scripted processes for the Ports and Agent sessions pages.
pv::LiveSnapshot scriptedPass() {
    using pv::ListeningPort;
    const double now = pv::Date::now().unixSeconds();
    const auto started = [now](double secondsAgo) { return static_cast<std::uint64_t>((now - secondsAgo) * 1e6); };
    const auto tcp = [](std::uint16_t port, const char* address, bool loopback) {
        return ListeningPort{port, "TCP", address, loopback};
    };
    const std::uint32_t me = getuid();
    const std::string home = QDir::homePath().toStdString();
    std::vector<pv::LiveProcess> processes;
    const auto add = [&](std::int32_t pid, std::int32_t parent, std::uint32_t uid, std::string name, std::string exe,
                         std::string dir, std::optional<double> cpu, std::uint64_t memory, bool terminal,
                         std::vector<ListeningPort> ports, bool partial, double ago) {
        processes.emplace_back(pv::ProcessIdentity{pid, started(ago)}, parent, uid, std::move(name), std::move(exe),
                               std::move(dir), cpu, memory, terminal, false, std::move(ports), partial, std::nullopt,
                               std::nullopt, std::nullopt);
    };
    add(1, 0, 0, "systemd", "/usr/lib/systemd/systemd", "", 0.1, 12ULL << 20, false, {}, false, 400000);
    add(4100, 1, me, "zsh", "/usr/bin/zsh", home + "/src/storefront", 0.0, 6ULL << 20, true, {}, false, 7200);
    add(4120, 4100, me, "node", "/usr/bin/node", home + "/src/storefront", 23.4, 612ULL << 20, true,
        {tcp(5173, "127.0.0.1", true), tcp(5173, "::1", true), tcp(3000, "0.0.0.0", false), tcp(3001, "0.0.0.0", false),
         tcp(9229, "127.0.0.1", true), tcp(24678, "127.0.0.1", true), tcp(8080, "0.0.0.0", false),
         tcp(8081, "127.0.0.1", true), {5353, "UDP", "0.0.0.0", false}},
        true, 5400);
    add(4200, 1, me, "postgres", "/usr/lib/postgresql/15/bin/postgres", home, 1.2, 148ULL << 20, false,
        {tcp(5432, "127.0.0.1", true)}, false, 90061);
    add(static_cast<std::int32_t>(QCoreApplication::applicationPid()), 4100, me, "pulsevorix", "/usr/local/bin/pulsevorix",
        home, 2.1, 96ULL << 20, false, {tcp(45123, "127.0.0.1", true)}, false, 59);
    add(880, 1, me == 0 ? 4242u : 0u, "cupsd", "/usr/sbin/cupsd", "", std::nullopt, 9ULL << 20, false,
        {tcp(631, "::1", true), tcp(631, "127.0.0.1", true)}, false, 400000);
    add(5100, 4100, me, "claude", home + "/.local/bin/claude", home + "/src/storefront", 4.8, 402ULL << 20, true, {},
        false, 2700);
    add(5110, 5100, me, "node", "/usr/bin/node", home + "/src/storefront", 0.6, 88ULL << 20, false,
        {tcp(41017, "127.0.0.1", true)}, false, 2600);
    add(5200, 4100, me, "codex", "/usr/local/bin/codex", home + "/src/pulse", std::nullopt, 151ULL << 20, true, {}, false,
        45);
    pv::SystemSample system;
    system.memoryHeadroomRatio = 0.42;
    return pv::LiveSnapshot(pv::Date::now(), std::move(processes), system, pv::MemoryPressureLevel::normal,
                            std::nullopt, 0, pv::Date::now(), 0.04, std::nullopt);
}

QString fileName(QString title) {
    return title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('&')).replace("--", "-");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The program's own style and palette from the first window on, as the program sets them.
    pv::applyApplicationTheme();
    if (argc != 2) {
        std::fprintf(stderr, "usage: pv_shell_screens <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    bool ok = true;

    pv::LiveViewModel::Services services = pv::LiveViewModel::systemServices();
    const std::shared_ptr<pv::LiveSampler> sampler = services.sampler;
    pv::PulseVorixApp app(std::move(services), {});
    app.launch();
    // The live pages show this machine: one real pass when the loop has not published one yet, with the
    // socket scan that every live page's passes carry.
    if (!app.live().state().snapshot) {
        sampler->sample(false);
        app.live().publishSnapshot(sampler->sample(true));
    }
    pv::MainWindow* window = app.mainWindow();
    window->resize(pv::MainWindow::defaultWidth, pv::MainWindow::defaultHeight);
    settle();
    for (const pv::SidebarSection& section : pv::sidebarSections())
        for (const pv::SidebarEntry& entry : section.entries) {
            window->content()->dashboard()->setDestination(entry.title);
            ok &= save(window, folder.filePath(fileName(entry.title) + ".png"));
        }
    // The Fans page, the Memory page and the audit pages, each also with the keyboard on it, as the window
    // shows them filling a 1600x1000 screen and a 1366x768 one that keeps 32 px for a panel, on this home; the
    // made-up trees are drawn later at the page sizes found here (the last page's).
    std::vector<std::pair<QString, QSize>> auditSizes;
    for (const auto& [screen, size] : {std::pair{QStringLiteral("1600x1000"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("1366x768"), QSize(1366, 736)}}) {
        window->resize(size);
        for (const QString& destination : {QStringLiteral("Fans & heat"), QStringLiteral("Memory"),
                                           QStringLiteral("App access"), QStringLiteral("Configuration")}) {
            window->content()->dashboard()->setDestination(destination);
            // The App access page as it stands once its scan and its reading of the permission store ended.
            if (auto* access = qobject_cast<pv::AppAccessView*>(window->content()->dashboard()->page())) {
                for (int i = 0; i < 4000 && !(access->controller().audit() && !access->controller().scanning() &&
                                              access->controller().storedDecisions().has_value());
                     ++i) {
                    settle();
                    QThread::msleep(5);
                }
                // The first app the desktop's permission store holds a decision for, else the first app.
                const auto apps = access->controller().apps();
                const pv::AppAccessAuditItem* shown = apps.empty() ? nullptr : apps.front();
                for (const auto* app : apps)
                    if (access->controller().storedDecision(*app, "Camera") != nullptr) {
                        shown = app;
                        break;
                    }
                if (shown != nullptr) access->controller().setSelectedPath(shown->path);
                access->controller().setShowOtherAreas(true);
                settle();
            }
            ok &= save(window, folder.filePath(fileName(destination) + "-" + screen + ".png"));
            // The keyboard on the page: on its list where it has one, else on its first button.
            QWidget* page = window->content()->dashboard()->page();
            QWidget* stop = page->findChild<QAbstractItemView*>();
            if (stop == nullptr) stop = page->findChild<pv::VorixButton*>();
            if (stop != nullptr)
                ok &= saveFocused(window, stop, folder.filePath(fileName(destination) + "-" + screen + "-focus.png"));
        }
        auditSizes.emplace_back(screen, window->content()->dashboard()->page()->size());
    }
    window->resize(pv::MainWindow::defaultWidth, pv::MainWindow::defaultHeight);
    // The processes page grouped by kind, and a search that matches nothing.
    window->content()->dashboard()->setDestination(QStringLiteral("Processes"));
    app.live().setGrouping(pv::ProcessGrouping::kind);
    ok &= save(window, folder.filePath(QStringLiteral("processes-grouped.png")));
    app.live().setGrouping(pv::ProcessGrouping::none);
    app.live().setSearch("no-such-process-anywhere");
    ok &= save(window, folder.filePath(QStringLiteral("processes-no-matches.png")));
    app.live().setSearch({});
    // One process selected: the inspector pane beside the table.
    if (const auto& snapshot = app.live().state().snapshot; snapshot && !snapshot->processes().empty()) {
        app.live().setSelection({snapshot->processes().front().id()});
        ok &= save(window, folder.filePath(QStringLiteral("processes-selected.png")));
        app.live().setSelection({});
    }
    // The narrowest main window: the toolbar goes below the heading.
    window->resize(pv::DashboardWindowContent::minimumWidth, pv::MainWindow::defaultHeight);
    ok &= save(window, folder.filePath(QStringLiteral("processes-narrow.png")));
    window->resize(pv::MainWindow::defaultWidth, pv::MainWindow::defaultHeight);
    // A live page before the first sampling pass has published anything.
    {
        pv::LiveViewModel unstarted(pv::LiveViewModel::systemServices());
        pv::LiveWorkloadsView reading(unstarted, pv::LivePage::workloads);
        pv::pulseTheme(&reading);
        reading.resize(960, 720);
        reading.show();
        ok &= save(&reading, folder.filePath(QStringLiteral("processes-reading.png")));
    }

    // The stop review over the processes page, with one target and with three targets and force stop on.
    // Only shown: the sheet is closed again without confirming anything.
    {
        const std::vector<pv::LiveProcess> rows = app.live().rows(pv::LivePage::workloads).values();
        std::vector<pv::LiveProcess> stoppable;
        for (const pv::LiveProcess& row : rows)
            if (!row.stopRestriction() && stoppable.size() < 3) stoppable.push_back(row);
        if (stoppable.empty()) {
            std::fprintf(stderr, "no process may be stopped: no stop review drawn\n");
            ok = false;
        }
        window->move(0, 0);
        for (const std::size_t count : {std::size_t{1}, std::size_t{3}}) {
            if (stoppable.size() < count) continue;
            app.live().prepare({stoppable.begin(), stoppable.begin() + static_cast<std::ptrdiff_t>(count)});
            settle();
            // The sheet of the review just opened (the one before may still wait for its deletion).
            pv::StopReviewView* sheet = nullptr;
            for (auto* shown : window->findChildren<pv::StopReviewView*>())
                if (shown->isVisible() && shown->reviewID() == app.live().state().review->id) sheet = shown;
            if (sheet == nullptr) {
                std::fprintf(stderr, "FAILED no stop review sheet shown\n");
                ok = false;
                break;
            }
            if (count == 3) sheet->forceToggle()->setChecked(true);
            const QString name = count == 1 ? QStringLiteral("stop-review-one") : QStringLiteral("stop-review-three-force");
            ok &= save(sheet, folder.filePath(name + QStringLiteral(".png")));
            // The sheet over the page, as the screen shows it.
            QThread::msleep(200);
            settle();
            const QImage over = window->screen()->grabWindow(0, 0, 0, window->width(), window->height()).toImage();
            const QString overFile = folder.filePath(name + QStringLiteral("-over-page.png"));
            const bool overSaved = over.save(overFile);
            std::printf("%s %s\n", overSaved ? "wrote" : "FAILED", qPrintable(overFile));
            ok &= overSaved;
            app.live().dismissReview();
            settle();
        }
    }

    // The inspector on each page kind: a process with the most listening ports (the machine's own when none
    // listens), a process with children, and this program itself on Ports (its stop is refused).
    {
        // Paused, so the scripted pass below stays the one shown while its shots settle; a pass published
        // meanwhile would also free the snapshot the processes are taken from, hence the copies.
        pv::LiveViewModel& live = app.live();
        live.setPaused(true);
        live.setInspectPorts(true);
        live.publishSnapshot(sampler->sample(false));
        const auto& processes = live.state().snapshot->processes();
        const pv::LiveProcess* listening = &processes.front();
        const pv::LiveProcess* parent = &processes.front();
        const pv::LiveProcess* own = &processes.front();
        std::size_t children = 0;
        for (const pv::LiveProcess& p : processes) {
            if (p.ports().size() > listening->ports().size()) listening = &p;
            const std::size_t family = live.state().index.descendants(p).size();
            if (family > children && p.id().pid > 1) { children = family; parent = &p; }
            if (p.id().pid == static_cast<std::int32_t>(QCoreApplication::applicationPid())) own = &p;
        }
        // Copies: the sampling loop may publish another snapshot while a shot waits for its checks.
        const pv::LiveProcess listened = *listening, family = *parent, self = *own;
        ok &= inspectorShot(live, pv::LivePage::workloads, family, true, folder.filePath(QStringLiteral("inspector-processes.png")));
        ok &= inspectorShot(live, pv::LivePage::ports, listened, false, folder.filePath(QStringLiteral("inspector-ports.png")));
        ok &= inspectorShot(live, pv::LivePage::ports, self, false, folder.filePath(QStringLiteral("inspector-ports-own.png")));
        ok &= inspectorShot(live, pv::LivePage::agents, family, false, folder.filePath(QStringLiteral("inspector-agents.png")));
        ok &= inspectorShot(live, pv::LivePage::memory, listened, false, folder.filePath(QStringLiteral("inspector-memory.png")));
        ok &= startupMatchShot(live, folder.filePath(QStringLiteral("inspector-startup-match.png")));

        // A scripted coding agent with a dev server: loopback and wildcard binds over IPv4 and IPv6, and a family.
        const pv::Date now = pv::Date::now();
        const auto process = [&](std::int32_t pid, std::int32_t parent, std::string name, std::string executable,
                                 double ago, std::vector<pv::ListeningPort> ports) {
            return pv::LiveProcess(pv::ProcessIdentity{pid, static_cast<std::uint64_t>((now.unixSeconds() - ago) * 1e6)},
                                   parent, getuid(), name, std::move(executable), "/home/me/projects/shop", 4.2,
                                   412ULL << 20, true, false, std::move(ports), false, 380ULL << 20, 96ULL << 20,
                                   12ULL << 20);
        };
        const auto port = [](std::uint16_t number, const char* transport, const char* address, bool loopback) {
            return pv::ListeningPort{number, transport, address, loopback};
        };
        std::vector<pv::LiveProcess> scripted{
            process(4100, 1, "claude", "/home/me/.local/bin/claude", 5400, {}),
            process(4120, 4100, "node", "/usr/bin/node", 3900,
                    {port(3000, "TCP", "127.0.0.1", true), port(3000, "TCP", "::1", true),
                     port(8080, "TCP", "0.0.0.0", false), port(5353, "UDP", "::", false)}),
            process(4121, 4120, "esbuild", "/home/me/projects/shop/node_modules/.bin/esbuild", 3890, {}),
            process(4130, 4100, "zsh", "/usr/bin/zsh", 1200, {}),
        };
        live.publishSnapshot(pv::LiveSnapshot(now, std::move(scripted), pv::SystemSample{},
                                              pv::MemoryPressureLevel::normal, std::nullopt, 0, now, 0.04,
                                              std::nullopt));
        const std::vector<pv::LiveProcess> fixture = live.state().snapshot->processes();
        ok &= inspectorShot(live, pv::LivePage::ports, fixture[1], false, folder.filePath(QStringLiteral("inspector-ports-listening.png")));
        ok &= inspectorShot(live, pv::LivePage::agents, fixture[0], true, folder.filePath(QStringLiteral("inspector-agents-session.png")));
    }
    // Ports and Agent sessions over one scripted pass (this machine may have neither a busy listener nor a
    // coding agent): a dev server with many ports and a partial socket list, the monitor itself, another
    // user's daemon, and two agents with children. Paused, so no real pass replaces it while it is drawn.
    app.live().setPaused(true);
    app.live().publishSnapshot(scriptedPass());
    window->content()->dashboard()->setDestination(QStringLiteral("Ports"));
    ok &= save(window, folder.filePath(QStringLiteral("ports-many.png")));
    app.live().setSearch("80");
    ok &= save(window, folder.filePath(QStringLiteral("ports-search-80.png")));
    app.live().setSearch({});
    // The first row inspected beside the table, on Ports and on Agent sessions.
    const auto inspectFirst = [&](pv::LivePage page, const QString& file) {
        if (app.live().rows(page).empty()) return;
        app.live().setSelection({app.live().rows(page).front().id()});
        ok &= save(window, folder.filePath(file));
        app.live().setSelection({});
    };
    inspectFirst(pv::LivePage::ports, QStringLiteral("ports-inspector.png"));
    window->content()->dashboard()->setDestination(QStringLiteral("Agent sessions"));
    ok &= save(window, folder.filePath(QStringLiteral("agent-sessions-scripted.png")));
    inspectFirst(pv::LivePage::agents, QStringLiteral("agent-sessions-inspector.png"));
    window->content()->dashboard()->setDestination(QStringLiteral("Processes"));
    if (auto* table = window->findChild<pv::ProcessTableView*>()) {
        table->selectionModel()->select(table->model()->index(1, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ok &= save(window, folder.filePath(QStringLiteral("processes-scripted-selected.png")));
        // The row's context menu, drawn from the screen so the window shows behind it.
        window->move(0, 0);
        QMenu* menu = table->menuFor(table->model()->index(1, 0));
        menu->popup(table->viewport()->mapToGlobal(table->visualRect(table->model()->index(1, 1)).center()));
        settle();
        QThread::msleep(300);
        settle();
        const QImage shot = window->screen()->grabWindow(0, 0, 0, 1180, 800).toImage();
        const bool menuSaved = shot.save(folder.filePath(QStringLiteral("process-row-menu.png")));
        std::printf("%s %s\n", menuSaved ? "wrote" : "FAILED", qPrintable(folder.filePath(QStringLiteral("process-row-menu.png"))));
        ok &= menuSaved;
        menu->hide();
        delete menu;
        table->selectionModel()->clear();
    }
    app.live().setPaused(false);

    // A hover bubble over a themed page container, as a pointer resting on a control shows it (the live
    // pages carry the overlay; the sidebar's controls have the tooltip only).
    QWidget page;
    pv::pulseTheme(&page);
    page.setAutoFillBackground(true);
    page.resize(700, 260);
    auto* control = new pv::VorixButton(QStringLiteral("Stop"), false, &page);
    control->move(40, 40);
    auto* trailing = new pv::VorixButton(QStringLiteral("Pause"), false, &page);
    trailing->move(600, 40);
    new pv::HelpOverlay(&page);
    pv::visibleHelp(control, pv::shell_texts::feelsSlowNowHelp);
    page.show();
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(control, &enter);
    ok &= save(&page, folder.filePath(QStringLiteral("hover-help-leading.png")));
    pv::visibleHelp(trailing, pv::shell_texts::feelsSlowNowHelp, false);
    QApplication::sendEvent(trailing, &enter);
    ok &= save(&page, folder.filePath(QStringLiteral("hover-help-trailing.png")));

    page.hide();
    // The application menu dropped down from the menu bar, drawn from the screen so the window shows behind.
    window->content()->dashboard()->setDestination(pv::shell_texts::initialDestination);
    window->move(0, 0);
    window->menuBar()->setActiveAction(window->applicationMenu()->menuAction());
    settle();
    QThread::msleep(300);
    settle();
    const QImage menuShot = window->screen()->grabWindow(0, 0, 0, 900, 420).toImage();
    const bool menuSaved = menuShot.save(folder.filePath(QStringLiteral("application-menu.png")));
    std::printf("%s %s\n", menuSaved ? "wrote" : "FAILED", qPrintable(folder.filePath(QStringLiteral("application-menu.png"))));
    ok &= menuSaved;
    window->applicationMenu()->hide();

    pv::TrayPanel* panel = app.tray()->panel();
    panel->popUpAt(QPoint(1200, 40));
    ok &= save(panel, folder.filePath(QStringLiteral("tray-panel.png")));
    // Its controls menu with both toggles refused: the login note (a build-tree program cannot register) and
    // the notice note.
    QMenu* controls = app.statusMenu()->controlsMenu();
    controls->popup(app.statusMenu()->controlsButton()->mapToGlobal(QPoint(0, 24)));
    settle();
    for (QCheckBox* option : controls->findChildren<QCheckBox*>()) option->click();
    for (int i = 0; i < 50; ++i) {
        settle();
        QThread::msleep(10);
    }
    ok &= save(controls, folder.filePath(QStringLiteral("tray-panel-menu-notes.png")));
    controls->hide();
    panel->hide();

    QMessageBox* alert = pv::VorixQuitReview::makeAlert(QStringLiteral("PulseVorix"),
                                                        QStringLiteral("A diagnosis recording is still running."),
                                                        window);
    alert->show();
    ok &= save(alert, folder.filePath(QStringLiteral("quit-review.png")));
    delete alert;
    ok &= drawMetricScreens(folder);
    ok &= liveStatusScreens(folder);
    ok &= investigationScreens(folder);
    ok &= settingsScreens(app.live(), folder);
    ok &= agentWallScreens(folder);
    ok &= auditScreens(app.live(), folder, auditSizes);
    ok &= agentHookSheetScreens(folder);
    ok &= agentStatusPanelScreens(folder, app);
    ok &= appIdentityScreens(folder, app);
    // The understanding panel of an application named by its unit, and of one named by its Flatpak instance.
    if (const auto& named = app.live().state().snapshot) {
        for (const auto& [pid, file] : {std::pair{4242, QStringLiteral("inspector-app-unit.png")},
                                        std::pair{6100, QStringLiteral("inspector-app-flatpak.png")}})
            for (const pv::LiveProcess& p : named->processes())
                if (p.id().pid == pid) ok &= inspectorShot(app.live(), pv::LivePage::workloads, p, true, folder.filePath(file));
    }
    return ok ? 0 : 1;
}
