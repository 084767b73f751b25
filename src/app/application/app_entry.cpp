// The C entry points of libpulsevorix-app.so, the only symbols the library exports. The executable
// finds them with dlsym (see app_library.hpp for their signatures).

#include "application/heap_limits.hpp"
#include "application/pulse_vorix_app.hpp"
#include "application/single_instance.hpp"
#include "application/startup_check.hpp"
#include "application/ui_resource_check.hpp"
#include "common/descriptor_io.hpp"
#include "graphical_session.hpp"
#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_resources.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QIcon>
#include <QPixmap>

#include <cstdlib>
#include <unistd.h>

#define PV_APP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Whether one of the platforms QT_QPA_PLATFORM names has its plugin where Qt looks for it. Qt aborts the
// process with a core dump when none has; this looks first, through the keys each plugin declares (read from
// the file without loading it), in the folders Qt searches: QT_QPA_PLATFORM_PLUGIN_PATH, then "platforms"
// below the plugin folders (Qt's own, QT_PLUGIN_PATH's and the executable's).
bool platformPluginInstalled() {
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    if (variable == nullptr || *variable == '\0') return true; // Qt's own default, reached or not by main
    const std::vector<std::string> wanted = pv::GraphicalSession::platformNames(std::string(variable));
    QStringList folders;
    if (const QString direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !direct.isEmpty())
        folders << direct;
    QStringList roots{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    roots << qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    roots << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const QString& root : roots)
        folders << root + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta =
                QPluginLoader(dir.filePath(file)).metaData().value(QStringLiteral("MetaData")).toObject();
            for (const auto key : meta.value(QStringLiteral("Keys")).toArray())
                for (const std::string& name : wanted)
                    if (key.toString().compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) return true;
        }
    }
    return false;
}

} // namespace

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
    if (!platformPluginInstalled()) {
        pv::writeAll(STDERR_FILENO, pv::GraphicalSession::missingText);
        return 1;
    }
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
    if (!check) switch (instance.claim()) {
        case pv::SingleInstance::Claim::activated:
            return 0;
        case pv::SingleInstance::Claim::refused:
            pv::writeAll(STDERR_FILENO, instance.refusal());
            return 1;
        case pv::SingleInstance::Claim::first:
        case pv::SingleInstance::Claim::noBus:
            break;
        }

    pv::PulseVorixApp::Options options;
    options.startupCheck = check;
    pv::PulseVorixApp app(pv::LiveViewModel::systemServices(), std::move(options));
    running = &app;
    app.launch();
    const int status = QApplication::exec();
    // An Activate() queued while quitting finds no application to bring forward.
    running = nullptr;
    return status;
}
