#include "audits/app_access_audit.hpp"
#include "audits/app_access_texts.hpp"
#include "common/user_folders.hpp"

#include "scoped_locale.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
namespace t = app_access_texts;

LiveProcess processRunning(const std::string& executable, std::int32_t pid = 100) {
    return LiveProcess(ProcessIdentity{pid, 1'700'000'000'000'000}, 1, 501, "p", executable, "", std::nullopt, 0,
                       false, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
}

std::string entry(const std::string& keys) {
    return "[Desktop Entry]\nType=Application\n" + keys;
}

const std::string commit(64, 'c');

// A home, a system root, a proc tree and an installed Flatpak app holding every kind of launch file and
// desktop entry the scan must tell apart.
struct AuditTree : test::TempFolder {
    fs::path home = path() / "home";
    fs::path config = home / ".config";
    fs::path root = path() / "root";
    fs::path bin = root / "usr/bin";
    fs::path flatpak = root / "var/lib/flatpak";

    AuditTree() {
        const auto program = [&](const std::string& name) {
            write(bin / name, "#!/bin/sh\n");
            fs::permissions(bin / name, fs::perms::owner_all);
        };
        program("editor");
        program("flatpak");

        // The user's autostart entries.
        const auto autostart = [&](const std::string& name, const std::string& text) {
            write(config / "autostart" / name, text);
        };
        autostart("editor.desktop", entry("Name=  Editor at login \nExec=editor --minimized %U\n"));
        autostart("hidden.desktop", entry("Name=Hidden One\nExec=/usr/bin/h\nHidden=true\n"));
        autostart("gnome-off.desktop", entry("Name=Off\nExec=/usr/bin/off\nX-GNOME-Autostart-enabled=false\n"));
        autostart("nbsp.desktop", entry("Name=\u00A0\nExec=\"/opt/My Tool/run\" --quiet\n"));
        autostart("fieldcode.desktop", entry("Name=Sync\nExec=%U\n"));
        autostart("flat.desktop",
                  entry("Name=Flat Sync\nX-Flatpak=org.example.Flat\nExec=/usr/bin/flatpak run org.example.Flat\n"));
        autostart("binary.desktop", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 11));
        autostart("notes.txt", "not a launch file");
        fs::create_symlink("editor.desktop", config / "autostart/link.desktop");
        fs::create_symlink("loop.desktop", config / "autostart/loop.desktop");
        if (mkfifo((config / "autostart/fifo.desktop").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");

        // The user's systemd units; "backup" is enabled, so its link lies in the default target's wants.
        const auto unit = [&](const std::string& name, const std::string& text) {
            write(config / "systemd/user" / name, text);
        };
        unit("backup.service", "[Unit]\nDescription=Backup\n[Service]\nExecStart=-/usr/bin/backup --daily\n"
                               "Restart=on-failure\n[Install]\nWantedBy=default.target\n");
        unit("backup.timer", "[Unit]\nDescription=Backup timer\n[Timer]\nOnCalendar=daily\n");
        unit("idle.service", "[Service]\nExecStart=@\"/opt/idle tool/idle\" idle\nRestart=always\n");
        unit("editor-helper.service", "[Unit]\nDescription=Editor helper\n[Service]\nExecStart=editor --daemon\n");
        fs::create_directories(config / "systemd/user/default.target.wants");
        fs::create_symlink("../backup.service", config / "systemd/user/default.target.wants/backup.service");

        // Every user's entries; the all-user units folder is a link and refused whole; a system daemon wanted
        // by the multi-user target.
        write(root / "etc/xdg/autostart/print-applet.desktop", entry("Name=Print Applet\nExec=/usr/bin/print-applet\n"));
        write(path() / "elsewhere/hidden.service", "[Service]\nExecStart=/bin/hidden\n");
        fs::create_directories(root / "etc/systemd");
        fs::create_symlink(path() / "elsewhere", root / "etc/systemd/user");
        write(root / "etc/systemd/system/daemon.service",
              "[Unit]\nDescription=Daemon\n[Service]\nExecStart=/usr/sbin/d\n");
        fs::create_directories(root / "etc/systemd/system/multi-user.target.wants");
        fs::create_symlink("/lib/systemd/system/daemon.service",
                           root / "etc/systemd/system/multi-user.target.wants/daemon.service");

        // Applications: the user's entries hide the system's of the same id, a hidden one included.
        const auto app = [&](const fs::path& folder, const std::string& name, const std::string& text) {
            write(folder / name, text);
        };
        const fs::path user = home / ".local/share/applications";
        const fs::path system = root / "usr/share/applications";
        app(user, "editor.desktop", entry("Name=Text Editor\nExec=editor %F\n"));
        app(user, "shadow.desktop", entry("Name=Shadow\nHidden=true\n"));
        app(user, "bad.desktop", "\x7f" "ELF");
        app(system, "shadow.desktop", entry("Name=Shadowed\nExec=/usr/bin/shadow\n"));
        app(system, "editor.desktop", entry("Name=System Editor\nExec=/usr/bin/other\n"));
        app(system, "nodisplay.desktop", entry("Name=Helper\nNoDisplay=true\n"));
        app(system, "link-type.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n");
        app(system, "calc10.desktop", entry("Name=calculator 10\nExec=/usr/bin/calc10\n"));
        app(system, "calc9.desktop", entry("Name=Calculator 9\nExec=/usr/bin/calc9\n"));
        app(system, "unnamed.desktop", entry("Exec=/usr/bin/unnamed\n"));

        // A Flatpak app exported as a link into its deploy, whose metadata declares its access, and one
        // whose deploy is gone.
        const fs::path deploy = flatpak / "app/org.example.Flat/x86_64/stable" / commit;
        write(deploy / "metadata", "[Application]\nname=org.example.Flat\n"
                                   "[Context]\nsockets=x11;pulseaudio;\nshared=network;\ndevices=all;\n");
        write(deploy / "deploy", "d");
        write(deploy / "export/share/applications/org.example.Flat.desktop",
              entry("Name=Flat App\nX-Flatpak=org.example.Flat\nExec=/usr/bin/flatpak run org.example.Flat\n"));
        fs::create_symlink("x86_64/stable", flatpak / "app/org.example.Flat/current");
        fs::create_symlink(commit, flatpak / "app/org.example.Flat/x86_64/stable/active");
        fs::create_directories(flatpak / "exports/share/applications");
        fs::create_symlink(
            "../../../app/org.example.Flat/current/active/export/share/applications/org.example.Flat.desktop",
            flatpak / "exports/share/applications/org.example.Flat.desktop");
        write(flatpak / "exports/share/applications/org.example.Broken.desktop",
              entry("Name=Broken Flat\nX-Flatpak=org.example.Broken\nExec=/usr/bin/flatpak run org.example.Broken\n"));

        // Live processes' Flatpak instances: one of the app, one whose info file is a link (refused).
        write(path() / "proc/12/root/.flatpak-info", "[Application]\nname=org.example.Flat\n");
        fs::create_directories(path() / "proc/13/root");
        fs::create_symlink(path() / "proc/12/root/.flatpak-info", path() / "proc/13/root/.flatpak-info");
    }

    AppAccessAuditReader::Locations locations() const {
        AppAccessAuditReader::Locations l;
        l.configHome = config.string();
        l.dataHome = (home / ".local/share").string();
        l.dataDirs = {(root / "usr/share").string(), (flatpak / "exports/share").string()};
        l.systemRoot = root.string();
        l.searchPath = {bin.string()};
        l.procRoot = (path() / "proc").string();
        return l;
    }

    AppAccessAudit scan(std::span<const LiveProcess> processes = {}, bool live = true) const {
        return AppAccessAuditReader(locations()).scan(home.string(), processes, live);
    }
};

struct ExpectedItem {
    std::string source; // relative to the tree
    std::string label;
    std::optional<std::string> executable;
    std::string_view context;
    std::string_view launch;
    std::string_view keepAlive;
    bool running = false;
};

TEST(AppAccessAuditReader, ReadsEachLaunchFileAndDesktopEntryByTheRules) {
    test::ScopedLocale locale("en_US.UTF-8");
    const AuditTree tree;
    const std::string editor = (tree.bin / "editor").string();
    const std::vector<LiveProcess> processes{processRunning(editor, 11), processRunning("/app/bin/flat", 12),
                                             processRunning("/app/bin/flat", 13), processRunning("/usr/sbin/d", 14)};
    const auto before = Date::now();
    const auto audit = tree.scan(processes);

    const std::vector<ExpectedItem> expected{
        // Name trimmed; a bare program found on the search path; a copy of an app's entry starts it at login.
        {"home/.config/autostart/editor.desktop", "Editor at login", editor, t::contextUserAutostart, t::launchAtLogin,
         t::keepAliveNone, true},
        {"home/.config/autostart/hidden.desktop", "Hidden One", "/usr/bin/h", t::contextUserAutostart, t::launchDisabled,
         t::keepAliveNone},
        {"home/.config/autostart/gnome-off.desktop", "Off", "/usr/bin/off", t::contextUserAutostart, t::launchDisabled,
         t::keepAliveNone},
        // A name of a no-break space falls back to the file name; a quoted program keeps its space.
        {"home/.config/autostart/nbsp.desktop", "nbsp", "/opt/My Tool/run", t::contextUserAutostart, t::launchAtLogin,
         t::keepAliveNone},
        // Only a field code: no program.
        {"home/.config/autostart/fieldcode.desktop", "Sync", std::nullopt, t::contextUserAutostart, t::launchAtLogin,
         t::keepAliveNone},
        {"home/.config/autostart/flat.desktop", "Flat Sync", "/usr/bin/flatpak",
         t::contextUserAutostart, t::launchAtLogin, t::keepAliveNone},
        // Enabled through a wants link; the "-" prefix dropped; restarted on failure.
        {"home/.config/systemd/user/backup.service", "Backup", "/usr/bin/backup", t::contextUserUnit,
         t::launchAtLogin, t::keepAliveConditional},
        {"home/.config/systemd/user/backup.timer", "Backup timer", std::nullopt, t::contextUserUnit, t::launchTimer,
         t::keepAliveNone},
        // No description: the file name; "@" dropped and the quoted program unquoted; not enabled.
        {"home/.config/systemd/user/idle.service", "idle", "/opt/idle tool/idle", t::contextUserUnit,
         t::launchUnknown, t::keepAliveAlways},
        {"home/.config/systemd/user/editor-helper.service", "Editor helper", editor, t::contextUserUnit,
         t::launchUnknown, t::keepAliveNone, true},
        {"root/etc/xdg/autostart/print-applet.desktop", "Print Applet", "/usr/bin/print-applet",
         t::contextAllUserAutostart, t::launchAtLogin, t::keepAliveNone},
        {"root/etc/systemd/system/daemon.service", "Daemon", "/usr/sbin/d", t::contextSystemService, t::launchAtBoot,
         t::keepAliveNone, true},
    };
    std::vector<StartupAuditItem> all = audit.otherStartupItems;
    for (const auto& app : audit.apps)
        all.insert(all.end(), app.startupItems.begin(), app.startupItems.end());
    EXPECT_EQ(all.size(), expected.size());
    for (const auto& e : expected) {
        SCOPED_TRACE(e.source);
        const std::string source = (tree.path() / e.source).string();
        const auto it = std::find_if(all.begin(), all.end(), [&](const auto& i) { return i.source == source; });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->id, it->source);
        EXPECT_EQ(it->label, e.label);
        EXPECT_EQ(it->executable, e.executable);
        EXPECT_EQ(it->context, e.context);
        EXPECT_EQ(it->launch, e.launch);
        EXPECT_EQ(it->keepAlive, e.keepAlive);
        EXPECT_EQ(it->observedRunning, e.running);
    }

    // Apps by name as a file manager orders them: case ignored, numbers by value. Hidden, NoDisplay, links
    // and ids already met are not listed.
    std::vector<std::string> names;
    for (const auto& app : audit.apps)
        names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Broken Flat", "Calculator 9", "calculator 10", "Flat App",
                                               "Text Editor", "unnamed"}));
    const auto& textEditor = audit.apps[4];
    EXPECT_EQ(textEditor.path, (tree.home / ".local/share/applications/editor.desktop").string());
    EXPECT_EQ(textEditor.bundleID, "editor");
    EXPECT_TRUE(textEditor.declaredRequests.empty());
    EXPECT_EQ(textEditor.observedProcesses, 1);
    // Its launch files in listing order: the entry with its desktop id, the unit that runs its program.
    ASSERT_EQ(textEditor.startupItems.size(), 2u);
    EXPECT_EQ(textEditor.startupItems[0].label, "Editor at login");
    EXPECT_EQ(textEditor.startupItems[1].label, "Editor helper");
    EXPECT_EQ(textEditor.startupItems[1].appPath, textEditor.path);
    EXPECT_EQ(textEditor.reviewCues(), (std::vector<std::string>{"Startup file"}));

    const auto& flat = audit.apps[3];
    EXPECT_EQ(flat.path, (tree.flatpak / "exports/share/applications/org.example.Flat.desktop").string());
    EXPECT_EQ(flat.bundleID, "org.example.Flat");
    EXPECT_TRUE(flat.flatpak);
    EXPECT_FALSE(textEditor.flatpak);
    EXPECT_EQ(flat.declaredRequests, (std::vector<std::string>{"Devices", "Network", "Sockets"}));
    EXPECT_EQ(flat.observedProcesses, 1); // the instance whose info file is a link does not count
    ASSERT_EQ(flat.startupItems.size(), 1u);
    EXPECT_EQ(flat.startupItems[0].label, "Flat Sync");
    EXPECT_EQ(flat.reviewCues(), (std::vector<std::string>{"Startup file", "May request: Devices, Network +1"}));
    EXPECT_TRUE(audit.apps[0].declaredRequests.empty()); // its deploy is gone
    EXPECT_EQ(audit.apps[5].bundleID, "unnamed");

    // The others by label as a file manager orders them (plain text order would put "idle" and "nbsp" last).
    std::vector<std::string> labels;
    for (const auto& i : audit.otherStartupItems)
        labels.push_back(i.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Backup", "Backup timer", "Daemon", "Hidden One", "idle", "nbsp", "Off",
                                                "Print Applet", "Sync"}));

    // Ten autostart entries and four units of the user's, one of every user's and one system unit were
    // tried; the link, the loop, the fifo and the binary file are unavailable, as are the linked units
    // folder, the binary app entry and the gone Flatpak deploy's metadata.
    EXPECT_EQ(audit.checkedStartupFiles, 16);
    EXPECT_EQ(audit.unavailable, 7);
    EXPECT_EQ(audit.checkedApps, 6);
    EXPECT_FALSE(audit.limited);
    EXPECT_TRUE(audit.liveSampleAvailable);
    EXPECT_GE(audit.date, before);
    EXPECT_FALSE(tree.scan({}, false).liveSampleAvailable);
}

TEST(AppAccessAuditReader, CuesCountTheAreasBeyondTwo) {
    AppAccessAuditItem app;
    // Areas by the names the page shows them under.
    app.declaredRequests = {"Devices", "Files and Folders", "Network", "Sockets"};
    EXPECT_EQ(app.reviewCues(), (std::vector<std::string>{"May request: Devices, Files +2"}));
    app.declaredRequests = {"Files and Folders", "Network"};
    EXPECT_EQ(app.reviewCues(), (std::vector<std::string>{"May request: Files, Network"}));
}

AppAccessAudit scanOf(const test::TempFolder& f) {
    AppAccessAuditReader::Locations l;
    l.configHome = (f / "config").string();
    l.dataHome = (f / "data").string();
    l.dataDirs = {(f / "system").string()};
    l.systemRoot = (f / "root").string();
    return AppAccessAuditReader(l).scan((f / "home").string(), {}, false);
}

std::string anyEntry() {
    return entry("Name=Any\n");
}

void writeApp(const test::TempFolder& f, const std::string& relative, const std::string& name) {
    f.write(relative, entry("Name=" + name + "\n"));
}

TEST(AppAccessAuditReader, StopsAtTheBudgetsAndNeverListsALaterApplicationsFolderThen) {
    {
        // A folder of 100,000 entries: the 513th read is never tried, and only the first applications
        // folder is listed, within what is left of the entry budget.
        test::TempFolder f;
        fs::create_directories(f / "config/autostart");
        for (int i = 0; i < 100'000; ++i)
            std::ofstream(f / ("config/autostart/" + std::to_string(100'000 + i) + ".desktop"));
        writeApp(f, "data/applications/a.desktop", "A");
        writeApp(f, "system/applications/b.desktop", "B");
        const auto audit = scanOf(f);
        EXPECT_TRUE(audit.limited);
        EXPECT_EQ(audit.checkedStartupFiles, 512);
        EXPECT_EQ(audit.unavailable, 512); // empty files
        ASSERT_EQ(audit.apps.size(), 1u);
        EXPECT_EQ(audit.apps[0].name, "A");
        // The folder was listed only to the budget, and the audit says it was over it.
        EXPECT_EQ(audit.oversizedFolders, (std::vector<std::string>{(f / "config/autostart").string()}));
    }
    {
        // The 2049th entry of any kind ends the launch files; no app fits in the entry budget after it.
        test::TempFolder f;
        for (int i = 0; i < 2049; ++i)
            f.write("config/systemd/user/entry-" + std::to_string(i), "x");
        writeApp(f, "data/applications/a.desktop", "A");
        const auto audit = scanOf(f);
        EXPECT_TRUE(audit.limited);
        EXPECT_EQ(audit.checkedStartupFiles, 0);
        EXPECT_TRUE(audit.apps.empty());
        EXPECT_EQ(audit.oversizedFolders, (std::vector<std::string>{(f / "config/systemd/user").string(),
                                                                    (f / "data/applications").string()}));
    }
    {
        // 2048 entries fit.
        test::TempFolder f;
        for (int i = 0; i < 2047; ++i)
            f.write("config/systemd/user/entry-" + std::to_string(i), "x");
        writeApp(f, "data/applications/a.desktop", "A");
        const auto audit = scanOf(f);
        EXPECT_FALSE(audit.limited);
        EXPECT_EQ(audit.checkedApps, 1);
        EXPECT_TRUE(audit.oversizedFolders.empty());
    }
    {
        // An applications folder over what is left: listed to the budget, said to be over it.
        test::TempFolder f;
        for (int i = 0; i < 3000; ++i)
            writeApp(f, "data/applications/app-" + std::to_string(i) + ".desktop", "App " + std::to_string(i));
        const auto audit = scanOf(f);
        EXPECT_TRUE(audit.limited);
        EXPECT_EQ(audit.checkedApps, AppAccessAuditReader::maxAppsListed);
        EXPECT_EQ(audit.oversizedFolders, (std::vector<std::string>{(f / "data/applications").string()}));
    }
}

TEST(AppAccessAuditReader, ListsEntriesOfApplicationsSubfoldersByTheirDesktopIds) {
    // The ids the Processes page names apps by: "kde/org.example.Sub.desktop" is "kde-org.example.Sub". A
    // link to a folder is not entered (so no walk loops), and a user's entry of the same id hides the
    // system's.
    test::TempFolder f;
    writeApp(f, "system/applications/kde/org.example.Sub.desktop", "Sub");
    writeApp(f, "system/applications/kde/deeper/tool.desktop", "Deep tool");
    writeApp(f, "data/applications/kde-shadowed.desktop", "User copy");
    writeApp(f, "system/applications/kde/shadowed.desktop", "System copy");
    fs::create_directory_symlink(f / "system/applications", f / "system/applications/kde/loop");
    const auto audit = scanOf(f);
    std::vector<std::string> found;
    for (const auto& app : audit.apps)
        found.push_back(app.name + "=" + app.bundleID.value_or("") + "@" + app.path.substr(f.path().string().size()));
    EXPECT_EQ(found, (std::vector<std::string>{"Deep tool=kde-deeper-tool@/system/applications/kde/deeper/tool.desktop",
                                               "Sub=kde-org.example.Sub@/system/applications/kde/org.example.Sub.desktop",
                                               "User copy=kde-shadowed@/data/applications/kde-shadowed.desktop"}));
    EXPECT_FALSE(audit.limited);
    // The identifier of an entry read back from its path is the same id.
    const auto entry = DesktopEntry::parse(anyEntry());
    ASSERT_TRUE(entry);
    EXPECT_EQ(AppAccessAuditReader::appIdentifier(*entry, (f / "system/applications/kde/org.example.Sub.desktop").string()),
              "kde-org.example.Sub");
}

TEST(AppAccessAuditReader, AStopBeforeTheStartGivesAnEmptyLimitedAudit) {
    const AuditTree tree;
    std::stop_source stop;
    stop.request_stop();
    const auto audit = AppAccessAuditReader(tree.locations()).scan(tree.home.string(), {}, true, stop.get_token());
    EXPECT_TRUE(audit.limited);
    EXPECT_TRUE(audit.apps.empty());
    EXPECT_TRUE(audit.otherStartupItems.empty());
    EXPECT_EQ(audit.checkedApps + audit.checkedStartupFiles + audit.unavailable, 0);
}

TEST(AppAccessAuditReader, EqualNamesKeepListingOrder) {
    test::ScopedLocale locale("en_US.UTF-8");
    test::TempFolder f;
    writeApp(f, "data/applications/a1.desktop", "App 10");
    writeApp(f, "data/applications/a2.desktop", "app 2");
    writeApp(f, "data/applications/a3.desktop", "App 2");
    writeApp(f, "system/applications/a0.desktop", "beta");
    const auto audit = scanOf(f);
    std::vector<std::string> order;
    for (const auto& app : audit.apps)
        order.push_back(app.name + "@" + fs::path(app.path).filename().string());
    EXPECT_EQ(order, (std::vector<std::string>{"app 2@a2.desktop", "App 2@a3.desktop", "App 10@a1.desktop",
                                               "beta@a0.desktop"}));
}

TEST(AppAccessAuditReader, AFolderThatDoesNotExistIsAbsentNotUnavailable) {
    test::TempFolder f;
    const auto audit = scanOf(f);
    EXPECT_EQ(audit.unavailable, 0);
    EXPECT_FALSE(audit.limited);
    // The product's locations follow the base-folder rules.
    AppAccessAuditReader reader;
    EXPECT_EQ(reader.locations().configHome, UserFolders::configHome().string());
    EXPECT_FALSE(reader.locations().searchPath.empty());
}

} // namespace
} // namespace pv
