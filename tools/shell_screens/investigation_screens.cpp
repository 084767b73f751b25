/*
 * Drives the shell start-up diagnosis view through its buttons and saves it idle, after a plain
 * measurement, after a profile, while running and after a cancel. The last three use a temporary
 * home with a made-up .zshrc, while the first view uses the default set-up. Each view has its own
 * scope, so a run starts from a fresh view.
 */
#include "investigation_screens.hpp"
#include "screen_capture.hpp"

#include "terminal/shell_diagnosis_controller.hpp"
#include "terminal/shell_diagnosis_view.hpp"
#include "theme/vorix_button.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

namespace {

using screens::save;
using screens::settle;

// Keeps events flowing while the controller runs, for 60 seconds at most. It does not tell a
// finished run from a timeout.
void waitIdle(pv::ShellDiagnosisView& view) {
    QElapsedTimer timer;
    timer.start();
    while (view.controller().running() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A home folder whose start-up calls a few functions, some slow.
std::shared_ptr<pv::ShellDiagnoser> madeUpHome(const QTemporaryDir& home, const QString& body) {
    // The temporary stream closes with this statement, so the file is complete before a diagnoser
    // exists.
    std::ofstream(home.filePath(QStringLiteral(".zshrc")).toStdString()) << body.toStdString();
    pv::ShellDiagnoser::Services services = pv::ShellDiagnoser::systemServices();
    // The path is copied into the closure, but the folder lives only as long as the caller's
    // QTemporaryDir, which must therefore be declared before the view.
    services.home = [path = home.path().toStdString()] { return path; };
    return std::make_shared<pv::ShellDiagnoser>(std::move(services));
}

} // namespace

bool investigationScreens(const QDir& folder) {
    bool ok = true;
    {
        pv::ShellDiagnosisView idle;
        idle.show();
        ok &= save(&idle, folder.filePath(QStringLiteral("terminal-startup.png")));
        idle.measureButton()->click();
        waitIdle(idle);
        ok &= save(&idle, folder.filePath(QStringLiteral("terminal-startup-minimal.png")));
    }
    {
        const QTemporaryDir home;
        // helper_path runs 1236 times: once from load_completion, once from nvm_lazy_load and 1234
        // times from the loop.
        pv::ShellDiagnosisView profiled(madeUpHome(home, QStringLiteral(
            "load_completion() { sleep 0.12; helper_path }\n"
            "helper_path() { local i; for i in {1..40}; do :; done }\n"
            "prompt_theme_setup() { sleep 0.05 }\n"
            "nvm_lazy_load() { sleep 0.02; helper_path }\n"
            "load_completion; prompt_theme_setup; nvm_lazy_load\n"
            "for i in {1..1234}; do helper_path; done\n")));
        profiled.show();
        profiled.consentBox()->click();
        profiled.profileButton()->click();
        waitIdle(profiled);
        settle();
        // Scrolls by the evidence's offset to bring it into the picture.
        profiled.scrollArea()->verticalScrollBar()->setValue(profiled.evidence()->y());
        ok &= save(&profiled, folder.filePath(QStringLiteral("terminal-startup-profiled.png")));
    }
    {
        const QTemporaryDir home;
        pv::ShellDiagnosisView cancelled(madeUpHome(home, QStringLiteral("sleep 30\n")));
        cancelled.show();
        cancelled.consentBox()->click();
        cancelled.profileButton()->click();
        QElapsedTimer timer;
        timer.start();
        // Lets the run get going for 300 ms; the 30-second sleep keeps it busy well past the
        // picture.
        while (timer.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ok &= save(&cancelled, folder.filePath(QStringLiteral("terminal-startup-running.png")));
        cancelled.cancelButton()->click();
        waitIdle(cancelled);
        ok &= save(&cancelled, folder.filePath(QStringLiteral("terminal-startup-cancelled.png")));
    }
    return ok;
}
