#include "desktop/desktop_workspace.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace pv {

void DesktopWorkspace::copyText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void DesktopWorkspace::openFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopWorkspace::revealFile(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError()) openFolder(folder);
        watcher->deleteLater();
    });
}

std::vector<QStringList> DesktopWorkspace::notificationSettingsCommands(const QString& currentDesktop) {
    std::vector<QStringList> commands;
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

bool DesktopWorkspace::openNotificationSettings() {
    for (QStringList command : notificationSettingsCommands(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
        const QString program = QStandardPaths::findExecutable(command.takeFirst());
        if (program.isEmpty()) continue;
        if (QProcess::startDetached(program, command)) return true;
    }
    return false;
}

} // namespace pv
