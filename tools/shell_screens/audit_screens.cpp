#include "audit_screens.hpp"

#include "screen_capture.hpp"

#include "audits/access_review_sheet.hpp"
#include "audits/app_access_view.hpp"
#include "audits/configuration_view.hpp"
#include "desktop/desktop_workspace.hpp"
#include "theme/pulse_theme.hpp"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

using screens::save;
using screens::settle;

namespace {

bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        settle();
        QThread::msleep(5);
    }
    settle();
    return true;
}

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray plist(const QString& entries) {
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n")
        .toUtf8();
}

QString entry(const QString& key, const QString& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

} // namespace

bool auditScreens(pv::LiveViewModel& live, const QDir& folder, const std::vector<std::pair<QString, QSize>>& pageSizes) {
    bool ok = true;
    QTemporaryDir tree;
    const QString home = tree.filePath("home");
    const QString root = tree.filePath("root");
    const auto app = [&](const QString& bundle, const QString& name, const QString& id, const QString& extra) {
        put(root + "/Applications/" + bundle + ".app/Contents/Info.plist",
            plist(entry("CFBundleName", name) + (id.isEmpty() ? QString() : entry("CFBundleIdentifier", id)) + extra));
    };
    app("Meeting Room", "Meeting Room", "com.example.meetingroom",
        entry("CFBundleIconFile", "Room.png") + entry("NSCameraUsageDescription", "Video calls.") +
            entry("NSMicrophoneUsageDescription", "Calls.") +
            entry("NSLocationWhenInUseUsageDescription", "Rooms nearby.") + entry("NSContactsUsageDescription", "Invite."));
    app("Clipboard Keeper", "Clipboard Keeper", "com.example.clipkeeper", entry("NSAppleEventsUsageDescription", "Paste."));
    // Meeting Room declares an icon of its own; the others declare none and show the "app" symbol.
    {
        QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x3a, 0x7b, 0xd5));
        painter.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(28, 44, 52, 40), 8, 8);
        painter.drawPolygon(QPolygonF({QPointF(84, 64), QPointF(104, 48), QPointF(104, 80)}));
        painter.end();
        QDir().mkpath(root + "/Applications/Meeting Room.app/Contents/Resources");
        icon.save(root + "/Applications/Meeting Room.app/Contents/Resources/Room.png");
    }
    app("Notes 2", "Notes 2", "", {});
    app("Notes 10", "Notes 10", "com.example.notes10", entry("NSPhotoLibraryUsageDescription", "Images."));
    put(home + "/Library/LaunchAgents/com.example.clipkeeper.helper.plist",
        plist(entry("Label", "com.example.clipkeeper.helper") +
              entry("Program", root + "/Applications/Clipboard Keeper.app/Contents/MacOS/helper") +
              "<key>RunAtLoad</key><true/><key>KeepAlive</key><true/>"));
    put(home + "/Library/LaunchAgents/org.example.sync.plist",
        plist(entry("Label", "org.example.sync") + "<key>ProgramArguments</key><array><string>/opt/sync/bin/syncd"
                                                    "</string></array><key>KeepAlive</key><dict/>"));
    put(root + "/Library/LaunchDaemons/org.example.backup.plist",
        plist(entry("Label", "org.example.backup") + entry("Program", "/usr/local/sbin/backupd") +
              "<key>Disabled</key><true/>"));

    pv::DesktopWorkspace desktop(pv::DesktopWorkspace::Options{
        .bus = [] { return QDBusConnection(QStringLiteral("none")); },
        .launch = [](const QString&, const QStringList&) { return false; },
        .openUrl = [](const QUrl&) {},
        .currentDesktop = [] { return QString(); },
    });
    pv::AppAccessController::Services services;
    services.home = home.toStdString();
    services.systemRoot = root.toStdString();
    services.notesFile = tree.filePath("data/app-access-review-v1.json").toStdString();
    services.trash = nullptr;
    services.resetTool = "/nonexistent/tccutil";

    pv::AppAccessView page(live, services, desktop);
    pv::pulseTheme(&page);
    page.resize(1180, 760);
    page.show();
    ok &= waitUntil([&] { return page.controller().audit() != nullptr && !page.controller().scanning(); });
    auto& c = page.controller();
    const auto* keeper = [&]() -> const pv::AppAccessAuditItem* {
        for (const auto& a : c.audit()->apps)
            if (a.name == "Clipboard Keeper") return &a;
        return nullptr;
    }();
    if (keeper != nullptr) {
        c.record(pv::AppAccessReviewStatus::shownAllowed, *keeper, "Accessibility");
        c.record(pv::AppAccessReviewStatus::shownOff, *keeper, "Input Monitoring");
        ok &= waitUntil([&] { return c.reviewNotes().size() == 2; });
        c.setSelectedPath(keeper->path);
    }
    ok &= save(&page, folder.filePath(QStringLiteral("app-access-apps.png")));
    for (const auto& [name, size] : pageSizes) {
        page.resize(size);
        ok &= save(&page, folder.filePath(QStringLiteral("app-access-apps-%1.png").arg(name)));
    }
    page.resize(1180, 760);
    if (keeper != nullptr) {
        if (auto candidate = pv::PermissionResetCandidate::make(*keeper, "Accessibility")) {
            c.reviewPermission(*candidate);
            settle();
            if (page.sheet() != nullptr) ok &= save(page.sheet(), folder.filePath(QStringLiteral("app-access-reset-sheet.png")));
            c.cancelPermission();
        }
    }
    c.setSection(pv::AppAccessController::Section::startup);
    settle();
    if (const auto items = c.startupItems(); !items.empty()) {
        for (const auto* item : items)
            if (item->label == "org.example.sync") c.setSelectedPath(item->id);
        ok &= save(&page, folder.filePath(QStringLiteral("app-access-launch-files.png")));
        for (const auto* item : items)
            if (item->label == "org.example.sync") c.prepareTrash(*item);
        settle();
        if (page.sheet() != nullptr) ok &= save(page.sheet(), folder.filePath(QStringLiteral("app-access-trash-sheet.png")));
        c.cancelTrash();
    }
    c.setSearch(QStringLiteral("nothing like this"));
    ok &= save(&page, folder.filePath(QStringLiteral("app-access-no-match.png")));
    page.hide();

    // Configuration over a made-up home with a file selected.
    put(home + "/.zshrc", "export EDITOR=vim\n");
    put(home + "/.gitconfig", "[user]\n\tname = Someone\n");
    put(home + "/.config/fish/config.fish", "set -x PATH $PATH\n");
    put(home + "/.codex/config.toml", "model = \"o4\"\n");
    QFile::link(home + "/.zshrc", home + "/.profile");
    QDir().mkpath(home + "/.bashrc");
    pv::ConfigurationView configuration(home.toStdString());
    pv::pulseTheme(&configuration);
    configuration.resize(1180, 760);
    configuration.show();
    ok &= waitUntil([&] { return configuration.controller().scan().has_value(); });
    configuration.list()->setCurrentRow(2);
    ok &= save(&configuration, folder.filePath(QStringLiteral("configuration-selected.png")));
    for (const auto& [name, size] : pageSizes) {
        configuration.resize(size);
        ok &= save(&configuration, folder.filePath(QStringLiteral("configuration-selected-%1.png").arg(name)));
    }
    return ok;
}
