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

// Runs the event loop until the condition holds, with a limit of 20 seconds; false means the limit
// passed. The condition is tested before the clock, so one that already holds succeeds at once.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        settle();
        QThread::msleep(5);
    }
    // One more round of events, so that widgets can react to the change that ended the wait.
    settle();
    return true;
}

// Creates the missing parent folders first, so callers can name deep paths directly. A file that
// cannot be opened is skipped without a report, and existing content is replaced.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The caller passes the remaining lines, each with its own newline.
QByteArray desktopEntry(const QString& keys) {
    return ("[Desktop Entry]\nType=Application\n" + keys).toUtf8();
}

// The permission store the screens show: one app's screenshot and location decisions.
struct ScreenStore : pv::PermissionStore {
    // The answer depends on the table alone; the id and the timeout are ignored. A table other
    // than these two gives an empty entry, which is a successful lookup without decisions, not an
    // error.
    pv::Expected<Entry, std::string> lookup(std::string_view table, std::string_view, std::chrono::milliseconds) override {
        if (table == "screenshot") return Entry{{"com.example.ClipKeeper", {"yes"}}};
        if (table == "location") return Entry{{"com.example.ClipKeeper", {"EXACT", "0"}}};
        return Entry{};
    }
    // Reports success and changes nothing, so a lookup after it would still give the same
    // decisions.
    pv::Expected<void, std::string> deletePermission(std::string_view, std::string_view, std::string_view) override {
        return {};
    }
};

} // namespace

bool auditScreens(pv::LiveViewModel& live, const QDir& folder, const std::vector<std::pair<QString, QSize>>& pageSizes) {
    bool ok = true;
    QTemporaryDir tree;
    const QString home = tree.filePath("home");
    const QString root = tree.filePath("root");
    const QString apps = root + "/usr/share/applications/";
    const QString flatpak = root + "/var/lib/flatpak/";
    // Has the length of a SHA-256 commit in hex, 64 digits, and serves as the deploy folder's name
    // for both Flatpak apps.
    const QString commit(64, QLatin1Char('c'));
    // A Flatpak app whose metadata declares its access, exported as Flatpak exports it.
    const auto flatpakApp = [&](const QString& id, const QString& name, const QString& context) {
        const QString deploy = flatpak + "app/" + id + "/x86_64/stable/" + commit;
        put(deploy + "/metadata", ("[Application]\nname=" + id + "\n[Context]\n" + context).toUtf8());
        put(deploy + "/deploy", "d");
        // Both targets are relative to the folder that holds the link: current leads to
        // app/<id>/x86_64/stable, and active in there leads to the commit folder beside it. The
        // links come after put(), which creates the folders they are placed in.
        QFile::link("x86_64/stable", flatpak + "app/" + id + "/current");
        QFile::link(commit, flatpak + "app/" + id + "/x86_64/stable/active");
        put(flatpak + "exports/share/applications/" + id + ".desktop",
            desktopEntry("Name=" + name + "\nX-Flatpak=" + id + "\nExec=/usr/bin/flatpak run " + id + "\n"));
    };
    flatpakApp("com.example.MeetingRoom", "Meeting Room",
               "sockets=x11;pulseaudio;\nshared=network;\ndevices=all;\nfilesystems=xdg-download;\n");
    flatpakApp("com.example.ClipKeeper", "Clipboard Keeper", "sockets=x11;\nfilesystems=home;\n");
    // Notes 2 and Notes 10 tell number-aware sorting from plain text sorting, which would put 10
    // before 2.
    put(apps + "notes2.desktop", desktopEntry("Name=Notes 2\nExec=/usr/bin/notes2\n"));
    // This entry lies in a subfolder of applications, so it is found only by a search that goes
    // below the top level.
    put(apps + "kde/org.example.Viewer.desktop", desktopEntry("Name=Viewer\nExec=/usr/bin/viewer\n"));
    put(apps + "notes10.desktop", desktopEntry("Name=Notes 10\nExec=/usr/bin/notes10 %F\n"));
    // The same app id as the Flatpak above, with a command of its own, so one app has both a
    // launcher and a start-up entry.
    put(home + "/.config/autostart/com.example.ClipKeeper.desktop",
        desktopEntry("Name=Clipboard Keeper helper\nX-Flatpak=com.example.ClipKeeper\n"
                     "Exec=/usr/bin/flatpak run --command=helper com.example.ClipKeeper\n"));
    put(home + "/.config/systemd/user/org.example.sync.service",
        "[Unit]\nDescription=org.example.sync\n[Service]\nExecStart=/opt/sync/bin/syncd\nRestart=on-failure\n");
    put(root + "/etc/systemd/system/org.example.backup.service",
        "[Unit]\nDescription=org.example.backup\n[Service]\nExecStart=/usr/local/sbin/backupd\n");
    put(root + "/etc/systemd/system/org.example.backup.timer", "[Unit]\nDescription=org.example.backup timer\n");

    // Nothing here reaches the real desktop: the bus is a name that was never connected, launching
    // reports failure and opening a link does nothing. The desktop name is fixed, so the page does
    // not vary with the session it runs in.
    pv::DesktopWorkspace desktop(pv::DesktopWorkspace::Options{
        .bus = [] { return QDBusConnection(QStringLiteral("none")); },
        .launch = [](const QString&, const QStringList&) { return false; },
        .openUrl = [](const QUrl&) {},
        .currentDesktop = [] { return QStringLiteral("GNOME"); },
    });
    pv::AppAccessController::Services services;
    services.home = home.toStdString();
    services.locations.dataHome = (home + "/.local/share").toStdString();
    // The second folder is where flatpakApp() puts its exported entries; without it they would lie
    // outside the data folders given here.
    services.locations.dataDirs = {(root + "/usr/share").toStdString(), (flatpak + "exports/share").toStdString()};
    services.locations.systemRoot = root.toStdString();
    services.notesFile = tree.filePath("data/app-access-review-v1.json").toStdString();
    // No trash is supplied, so the trash sheet further down must be cancelled, not confirmed.
    services.trash = nullptr;
    // The store stand-in: Clipboard Keeper's camera decision, as the portal files it.
    services.permissionStore = std::make_shared<ScreenStore>();

    pv::AppAccessView page(live, services, desktop);
    pv::pulseTheme(&page);
    page.resize(1180, 760);
    page.show();
    // The audit and the stored decisions are separate results, so both are awaited, along with the
    // end of the scan.
    ok &= waitUntil([&] {
        return page.controller().audit() != nullptr && !page.controller().scanning() &&
               page.controller().storedDecisions().has_value();
    });
    auto& c = page.controller();
    // Points into the controller's current audit, so it must not be used once a new scan has
    // replaced that audit. It is null when no app has this name, and the steps that need it are
    // then skipped.
    const auto* keeper = [&]() -> const pv::AppAccessAuditItem* {
        for (const auto& a : c.audit()->apps)
            if (a.name == "Clipboard Keeper") return &a;
        return nullptr;
    }();
    if (keeper != nullptr) {
        c.record(pv::AppAccessReviewStatus::shownAllowed, *keeper, "Camera");
        c.record(pv::AppAccessReviewStatus::shownOff, *keeper, "Microphone");
        // Two notes were recorded for two different permissions, so the picture waits until both
        // are listed.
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
        // The candidate is optional, so the sheet is opened only when there is something to reset.
        // It is cancelled after the picture, and no reset is carried out.
        if (auto candidate = c.resetCandidate(*keeper, "Screen Recording")) {
            c.reviewPermission(*candidate);
            settle();
            if (page.sheet() != nullptr) ok &= save(page.sheet(), folder.filePath(QStringLiteral("app-access-reset-sheet.png")));
            c.cancelPermission();
        }
    }
    c.setSection(pv::AppAccessController::Section::startup);
    settle();
    if (const auto items = c.startupItems(); !items.empty()) {
        // The selection goes by label, not by row, so it does not depend on the order of the list.
        for (const auto* item : items)
            if (item->label == "org.example.sync") c.setSelectedPath(item->id);
        ok &= save(&page, folder.filePath(QStringLiteral("app-access-launch-files.png")));
        for (const auto& [name, size] : pageSizes) {
            page.resize(size);
            ok &= save(&page, folder.filePath(QStringLiteral("app-access-launch-files-%1.png").arg(name)));
        }
        // Back to the base size after the loop, so that the sheet and the pictures after it are
        // not taken at the last page size.
        page.resize(1180, 760);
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
    // Two unusual cases among the plain files: .profile is a link to .zshrc, and .bashrc is a
    // folder where a file is expected.
    QFile::link(home + "/.zshrc", home + "/.profile");
    QDir().mkpath(home + "/.bashrc");
    pv::ConfigurationView configuration(home.toStdString());
    pv::pulseTheme(&configuration);
    configuration.resize(1180, 760);
    configuration.show();
    ok &= waitUntil([&] { return configuration.controller().scan().has_value(); });
    // Rows count from 0, so this is the third one; adding or removing a file above can change
    // which one is shown.
    configuration.list()->setCurrentRow(2);
    ok &= save(&configuration, folder.filePath(QStringLiteral("configuration-selected.png")));
    for (const auto& [name, size] : pageSizes) {
        configuration.resize(size);
        ok &= save(&configuration, folder.filePath(QStringLiteral("configuration-selected-%1.png").arg(name)));
    }
    return ok;
}
