/*
 * Hands copy, open, reveal and settings actions over to the desktop. The bus, program starts, URL
 * opening and the desktop's name are reached through the functions held in options_, which
 * sessionOptions() fills for the running session. The settings actions first turn the desktop's
 * name into program names with static functions that depend on their argument alone, then pass the
 * result to launch. Revealing a file asks the file manager over the bus and falls back to opening
 * the folder: at once without a bus, or later when the call fails.
 */
#include "desktop/desktop_workspace.hpp"

#include "common/user_folders.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace pv {

DesktopWorkspace::Options DesktopWorkspace::sessionOptions() {
    return Options{
          .bus = [] { return QDBusConnection::sessionBus(); },
          .launch = [](const QString& program, const QStringList& arguments) {
              // An empty result means the program is not on PATH; the false returned then is what
              // lets openNotificationSettings() go on to its next command.
              const QString found = QStandardPaths::findExecutable(program);
              return !found.isEmpty() && QProcess::startDetached(found, arguments);
          },
          .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); },
          .currentDesktop = [] { return qEnvironmentVariable("XDG_CURRENT_DESKTOP"); },
      };
}

DesktopWorkspace::DesktopWorkspace() : DesktopWorkspace(sessionOptions()) {}

DesktopWorkspace::DesktopWorkspace(Options options) : options_(std::move(options)) {}

DesktopWorkspace& DesktopWorkspace::shared() {
    // Built on the first call and only once, even if threads race to make it.
    static DesktopWorkspace workspace;
    return workspace;
}

void DesktopWorkspace::copyText(const QString& text) const {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void DesktopWorkspace::openFolder(const QString& path) const {
    options_.openUrl(QUrl::fromLocalFile(path));
}

void DesktopWorkspace::revealFile(const QString& path) const {
    // Worked out before the bus is tried because both fallbacks need it: "/home/ann/a.json" gives
    // "/home/ann".
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = options_.bus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // A proper file URI: a space or other reserved byte percent-encoded, as file managers expect.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // The method returns before the answer comes, so the watcher belongs to the application object
    // and deletes itself once finished.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    // The lambda takes copies of the folder and of openUrl rather than `this`, so a late error can
    // still open the folder after this workspace is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, open = options_.openUrl] {
                         if (watcher->isError()) open(QUrl::fromLocalFile(folder));
                         watcher->deleteLater();
                     });
}

std::optional<QString> DesktopWorkspace::settingsProgram(const QString& currentDesktop) {
    // "ubuntu:GNOME" is read left to right: "ubuntu" matches nothing, then "GNOME" gives
    // gnome-control-center. Trimming and upper-casing make "kde " match as well.
    for (const QString& desktop : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = desktop.trimmed().toUpper();
        if (name == QLatin1String("GNOME")) return QStringLiteral("gnome-control-center");
        if (name == QLatin1String("KDE")) return QStringLiteral("systemsettings");
        if (name == QLatin1String("XFCE")) return QStringLiteral("xfce4-settings-manager");
    }
    return std::nullopt;
}

bool DesktopWorkspace::knowsSettings() const {
    // Judges by the desktop's name alone, so openSettings() can still return false here when the
    // program is not installed.
    return settingsProgram(options_.currentDesktop()).has_value();
}

bool DesktopWorkspace::openSettings() const {
    const auto program = settingsProgram(options_.currentDesktop());
    return program && options_.launch(*program, {});
}

void DesktopWorkspace::openStartupApplications() const {
    const QString config = QString::fromStdString(UserFolders::configHome().string());
    const QString autostart = config + QStringLiteral("/autostart");
    // isDir() is also false for a plain file named autostart, which then leads to the settings
    // folder too.
    openFolder(QFileInfo(autostart).isDir() ? autostart : config);
}

std::vector<QStringList> DesktopWorkspace::notificationSettingsCommands(const QString& currentDesktop) {
    std::vector<QStringList> commands;
    // Unlike settingsProgram(), this does not stop at the first match: "KDE:GNOME" yields
    // systemsettings, systemsettings5 and then gnome-control-center. An unknown desktop adds
    // nothing, so the list may be empty.
    for (const QString& desktop : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = desktop.trimmed().toUpper();
        if (name == QLatin1String("GNOME")) {
            commands.push_back({QStringLiteral("gnome-control-center"), QStringLiteral("notifications")});
        } else if (name == QLatin1String("KDE")) {
            // Plasma 5.27 installs the program under both names; older releases only the second.
            commands.push_back({QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")});
            commands.push_back({QStringLiteral("systemsettings5"), QStringLiteral("kcm_notifications")});
        }
    }
    return commands;
}

bool DesktopWorkspace::openNotificationSettings() const {
    // Each command is copied because takeFirst() removes the program from it, leaving just the
    // arguments to pass on.
    for (QStringList command : notificationSettingsCommands(options_.currentDesktop())) {
        const QString program = command.takeFirst();
        if (options_.launch(program, command)) return true;
    }
    return false;
}

} // namespace pv
