// Draws the application's windows to PNG files:
//   pv_shell_screens <folder>
// one file per sidebar destination (the main window as it shows), the hover bubble of "feels slow now",
// the application menu open, the tray panel and the quit review. Run it under a virtual display (xvfb-run) so the windows are real.

#include "metric_screens.hpp"

#include "application/pulse_vorix_app.hpp"
#include "application/quit_review.hpp"
#include "shell/dashboard_routing.hpp"
#include "shell/help_overlay.hpp"
#include "shell/main_window.hpp"
#include "shell/shell_texts.hpp"
#include "shell/sidebar.hpp"
#include "shell/tray_status.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool save(QWidget* widget, const QString& file) {
    settle();
    const bool saved = widget->grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

QString fileName(QString title) {
    return title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('&')).replace("--", "-");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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
    // The live pages show this machine: one real pass when the loop has not published one yet.
    if (!app.live().state().snapshot) {
        sampler->sample(false);
        app.live().publishSnapshot(sampler->sample(false));
    }
    pv::MainWindow* window = app.mainWindow();
    window->resize(pv::MainWindow::defaultWidth, pv::MainWindow::defaultHeight);
    settle();
    for (const pv::SidebarSection& section : pv::sidebarSections())
        for (const pv::SidebarEntry& entry : section.entries) {
            window->content()->dashboard()->setDestination(entry.title);
            ok &= save(window, folder.filePath(fileName(entry.title) + ".png"));
        }
    // The processes page grouped by kind, and a search that matches nothing.
    window->content()->dashboard()->setDestination(QStringLiteral("Processes"));
    app.live().setGrouping(pv::ProcessGrouping::kind);
    ok &= save(window, folder.filePath(QStringLiteral("processes-grouped.png")));
    app.live().setGrouping(pv::ProcessGrouping::none);
    app.live().setSearch("no-such-process-anywhere");
    ok &= save(window, folder.filePath(QStringLiteral("processes-no-matches.png")));
    app.live().setSearch({});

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
    // With both options refused: the login note (a build-tree program cannot register) and the notice note.
    for (QCheckBox* option : panel->findChildren<QCheckBox*>()) option->click();
    for (int i = 0; i < 50; ++i) {
        settle();
        QThread::msleep(10);
    }
    ok &= save(panel, folder.filePath(QStringLiteral("tray-panel-notes.png")));
    panel->hide();

    QMessageBox* alert = pv::VorixQuitReview::makeAlert(QStringLiteral("PulseVorix"),
                                                        QStringLiteral("A diagnosis recording is still running."),
                                                        window);
    alert->show();
    ok &= save(alert, folder.filePath(QStringLiteral("quit-review.png")));
    delete alert;
    ok &= drawMetricScreens(folder);
    return ok ? 0 : 1;
}
