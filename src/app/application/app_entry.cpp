// The C entry points of libpulsevorix-app.so, the only symbols the library exports. The executable
// finds them with dlsym (see app_library.hpp for their signatures).

#include "application/heap_limits.hpp"
#include "application/pulse_vorix_app.hpp"
#include "application/single_instance.hpp"
#include "application/startup_check.hpp"
#include "application/ui_resource_check.hpp"
#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_resources.hpp"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdlib>

#define PV_APP_EXPORT extern "C" __attribute__((visibility("default")))

PV_APP_EXPORT int pulsevorix_check_ui_resources(int argc, char** argv) {
    return pv::UIResourceCheck::run(argc, argv) ? 1 : 0;
}

PV_APP_EXPORT int pulsevorix_run_application(int argc, char** argv) {
    pv::HeapLimits::apply();
    const bool check = pv::PulseStartupCheck::enabled(argc, argv);
    // The self-check needs no display: with none, it runs on the offscreen platform.
    auto unset = [](const char* name) { return !std::getenv(name) || !*std::getenv(name); };
    if (check && unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The check's verdict is the only thing it says.
    if (check) qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    QApplication application(argc, argv);
    QApplication::setApplicationName(pv::shell_texts::productName);
    QApplication::setDesktopFileName(QStringLiteral("com.brightfold.pulsevorix"));
    QApplication::setApplicationVersion(QStringLiteral(PULSEVORIX_VERSION));
    pv::applyApplicationTheme();
    if (const auto& icon = pv::PulseArtwork::appIcon()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));

    // One instance per session, decided before anything opens the user's stores; the self-check always
    // runs its own window.
    pv::PulseVorixApp* running = nullptr;
    pv::SingleInstance instance([&running] {
        if (running) running->openMainWindow();
    });
    if (!check && instance.claim() == pv::SingleInstance::Claim::alreadyRunning &&
        pv::SingleInstance::activateRunning())
        return 0;

    pv::PulseVorixApp::Options options;
    options.startupCheck = check;
    pv::PulseVorixApp app(pv::LiveViewModel::systemServices(), std::move(options));
    running = &app;
    app.launch();
    return QApplication::exec();
}
