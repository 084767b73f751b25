#include "audits/app_access_audit.hpp"
#include "audits/app_access_texts.hpp"
#include "common/user_folders.hpp"

#include "plist_files.hpp"
#include "scoped_locale.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
namespace t = app_access_texts;
using test::PlistFormat;
using test::stringEntry;

LiveProcess processRunning(const std::string& executable, std::int32_t pid = 100) {
    return LiveProcess(ProcessIdentity{pid, 1'700'000'000'000'000}, 1, 501, "p", executable, "", std::nullopt, 0,
                       false, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
}

std::string dict(const std::string& entries) {
    return "<dict>" + entries + "</dict>";
}

// A home folder and a system root holding every kind of launch file and bundle the scan must tell apart.
struct AuditTree : test::TempFolder {
    fs::path home = path() / "home";
    fs::path root = path() / "root";
    std::string tool = (root / "Applications/Tool.app/Contents/MacOS/tool").string();
    std::string broken = (root / "Applications/Broken.app/Contents/MacOS/b").string();

    AuditTree() {
        const auto agent = [&](const std::string& name, const std::string& entries,
                               PlistFormat format = PlistFormat::xml) {
            test::writePlist(*this, "home/Library/LaunchAgents/" + name, dict(entries), format);
        };
        agent("a.plist", stringEntry("Label", "  Agent A \n") + stringEntry("Program", tool) +
                             "<key>RunAtLoad</key><true/><key>KeepAlive</key><true/>");
        agent("b.plist",
              stringEntry("Label", "   ") +
                  "<key>ProgramArguments</key><array><string>/usr/bin/b</string><string>-x</string></array>"
                  "<key>Disabled</key><true/><key>RunAtLoad</key><true/>"
                  "<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>",
              PlistFormat::binary);
        agent("c.plist", stringEntry("Label", "c") + stringEntry("Program", "bin/tool") +
                             "<key>RunAtLoad</key><integer>1</integer><key>KeepAlive</key><false/>");
        agent("d.plist", "<key>ProgramArguments</key><array/><key>KeepAlive</key><integer>1</integer>");
        agent("e.plist", stringEntry("Label", "e") + stringEntry("Program", "/Applications/Tool.app/../x"));
        agent("f.plist", stringEntry("Label", "f") + stringEntry("Program", (root / "Applications/Tool.app").string()));
        agent("g.plist", stringEntry("Label", "g") + stringEntry("Program", broken), PlistFormat::binary);
        test::writePlist(*this, "home/Library/LaunchAgents/array.plist", "<array><string>x</string></array>");
        fs::create_symlink("a.plist", home / "Library/LaunchAgents/link.plist");
        if (mkfifo((home / "Library/LaunchAgents/fifo.plist").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        write("home/Library/LaunchAgents/big.plist", std::string(128 * 1024 + 1, ' '));
        write("home/Library/LaunchAgents/notes.txt", "not a launch file");

        // A launchd folder that is a link: refused as a whole.
        fs::create_directories(path() / "elsewhere");
        test::writePlist(*this, "elsewhere/hidden.plist", dict(stringEntry("Label", "hidden")));
        fs::create_directories(root / "Library");
        fs::create_symlink(path() / "elsewhere", root / "Library/LaunchAgents");
        test::writePlist(*this, "root/Library/LaunchDaemons/daemon.plist",
                         dict(stringEntry("Label", "Daemon") + stringEntry("Program", "/usr/sbin/d")),
                         PlistFormat::binary);

        test::writePlist(*this, "root/Applications/Tool.app/Contents/Info.plist",
                         dict(stringEntry("CFBundleDisplayName", "Tool Pro") + stringEntry("CFBundleName", "Tool") +
                              stringEntry("CFBundleIdentifier", "com.example.tool") +
                              stringEntry("NSCameraUsageDescription", "scan") +
                              stringEntry("NSLocationUsageDescription", " ") +
                              stringEntry("NSLocationWhenInUseUsageDescription", "map") +
                              stringEntry("NSMicrophoneUsageDescription", "") +
                              stringEntry("NSContactsUsageDescription", "share")));
        write("root/Applications/Broken.app/Contents/Info.plist", "<?xml version=\"1.0\"?><plist><dict><key>");
        test::writePlist(*this, "root/Applications/Bin.app/Contents/Info.plist",
                         dict(stringEntry("CFBundleName", "Binary") +
                              "<key>CFBundleIdentifier</key><integer>7</integer>" +
                              stringEntry("NSMicrophoneUsageDescription", "talk") +
                              stringEntry("NSCameraUsageDescription", "look")),
                         PlistFormat::binary);
        test::writePlist(*this, "root/Applications/Plain.app/Contents/Info.plist", dict(""));
        write("root/Applications/README", "not a bundle");
    }

    AppAccessAudit scan(std::span<const LiveProcess> processes = {}, bool live = true) const {
        return AppAccessAuditReader(root.string()).scan(home.string(), processes, live);
    }
};

struct ExpectedItem {
    std::string file;
    std::string label;
    std::optional<std::string> executable;
    std::optional<std::string> appPath;
    std::string_view launch;
    std::string_view keepAlive;
    bool running;
};

TEST(AppAccessAuditReader, ReadsEachLaunchFileAndBundleByTheRules) {
    test::ScopedLocale locale("en_US.UTF-8");
    const AuditTree tree;
    const std::vector<LiveProcess> processes{processRunning(tree.tool, 1), processRunning(tree.tool, 2),
                                             processRunning("/usr/bin/b", 3)};
    const auto before = Date::now();
    const auto audit = tree.scan(processes);

    const std::string agents = (tree.home / "Library/LaunchAgents/").string();
    const std::string toolApp = (tree.root / "Applications/Tool.app").string();
    const std::vector<ExpectedItem> expected{
        // Trimmed label, a bundle program that runs, run at load, kept alive.
        {"a.plist", "Agent A", tree.tool, toolApp, t::launchRunAtLoad, t::keepAliveAlways, true},
        // Label of spaces falls back to the file name; disabled wins over run-at-load; keep-alive conditions.
        {"b.plist", "b", "/usr/bin/b", std::nullopt, t::launchDisabled, t::keepAliveConditional, true},
        // A relative program is no executable; the number 1 is no Boolean.
        {"c.plist", "c", std::nullopt, std::nullopt, t::launchUnknown, t::keepAliveNone, false},
        {"d.plist", "d", std::nullopt, std::nullopt, t::launchUnknown, t::keepAliveNone, false},
        {"e.plist", "e", std::nullopt, std::nullopt, t::launchUnknown, t::keepAliveNone, false},
        // The bundle itself is no program inside a bundle.
        {"f.plist", "f", toolApp, std::nullopt, t::launchUnknown, t::keepAliveNone, false},
        // A bundle that is not listed leaves its launch file among the others.
        {"g.plist", "g", tree.broken, (tree.root / "Applications/Broken.app").string(), t::launchUnknown,
         t::keepAliveNone, false},
    };
    std::vector<StartupAuditItem> all = audit.otherStartupItems;
    ASSERT_EQ(audit.apps.size(), 3u);
    const auto& tool = audit.apps[2];
    all.insert(all.begin(), tool.startupItems.begin(), tool.startupItems.end());
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const auto it = std::find_if(all.begin(), all.end(), [&](const auto& i) { return i.source == agents + e.file; });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->id, it->source);
        EXPECT_EQ(it->label, e.label);
        EXPECT_EQ(it->executable, e.executable);
        EXPECT_EQ(it->appPath, e.appPath);
        EXPECT_EQ(it->launch, e.launch);
        EXPECT_EQ(it->keepAlive, e.keepAlive);
        EXPECT_EQ(it->observedRunning, e.running);
        EXPECT_EQ(it->context, t::contextUserAgent);
    }

    // The others by label, case ignored: the system daemon's "Daemon" after "d".
    std::vector<std::string> labels;
    for (const auto& i : audit.otherStartupItems)
        labels.push_back(i.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"b", "c", "d", "Daemon", "e", "f", "g"}));
    EXPECT_EQ(audit.otherStartupItems[3].context, t::contextSystemDaemon);

    // Bundles by name: display name, then bundle name, then the file name; Broken is unreadable.
    EXPECT_EQ(audit.apps[0].name, "Binary");
    EXPECT_EQ(audit.apps[0].bundleID, std::nullopt);
    EXPECT_EQ(audit.apps[0].reviewCues(), (std::vector<std::string>{"May request: Camera, Microphone"}));
    EXPECT_EQ(audit.apps[1].name, "Plain");
    EXPECT_TRUE(audit.apps[1].reviewCues().empty());
    EXPECT_EQ(tool.name, "Tool Pro");
    EXPECT_EQ(tool.path, toolApp);
    EXPECT_EQ(tool.bundleID, "com.example.tool");
    // One space counts, an empty text does not, Location once.
    EXPECT_EQ(tool.declaredRequests, (std::vector<std::string>{"Camera", "Contacts", "Location"}));
    EXPECT_EQ(tool.observedProcesses, 2);
    EXPECT_EQ(tool.reviewCues(), (std::vector<std::string>{"Startup file", "May request: Camera, Contacts +1"}));

    // Eleven property lists in the user's folder and one daemon were tried; the link, fifo, oversized and
    // array lists, the linked folder and the broken bundle are unavailable; the missing home Applications
    // folder counts nothing.
    EXPECT_EQ(audit.checkedStartupFiles, 12);
    EXPECT_EQ(audit.unavailable, 6);
    EXPECT_EQ(audit.checkedApps, 3);
    EXPECT_FALSE(audit.limited);
    EXPECT_TRUE(audit.liveSampleAvailable);
    EXPECT_GE(audit.date, before);
    EXPECT_FALSE(tree.scan({}, false).liveSampleAvailable);
}

TEST(AppAccessAuditReader, CuesCountTheAreasBeyondTwo) {
    AppAccessAuditItem app;
    app.declaredRequests = {"Automation", "Camera", "Contacts", "Location", "Photos"};
    EXPECT_EQ(app.reviewCues(), (std::vector<std::string>{"May request: Automation, Camera +3"}));
    app.declaredRequests = {"Camera"};
    EXPECT_EQ(app.reviewCues(), (std::vector<std::string>{"May request: Camera"}));
}

TEST(AppAccessAuditReader, StopsAtTheBudgetsAndNeverListsTheHomeApplicationsThen) {
    const auto bundle = [](test::TempFolder& f, const std::string& relative, const std::string& name) {
        test::writePlist(f, relative + "/Contents/Info.plist", dict(stringEntry("CFBundleName", name)));
    };
    {
        // The 2049th entry of any kind ends the launch files; no bundle fits in the entry budget after it.
        test::TempFolder f;
        for (int i = 0; i < 2049; ++i)
            f.write("home/Library/LaunchAgents/entry-" + std::to_string(i), "x");
        bundle(f, "root/Applications/A.app", "A");
        const auto audit = AppAccessAuditReader((f / "root").string()).scan((f / "home").string(), {}, false);
        EXPECT_TRUE(audit.limited);
        EXPECT_EQ(audit.checkedStartupFiles, 0);
        EXPECT_TRUE(audit.apps.empty());
    }
    {
        // 2048 entries fit.
        test::TempFolder f;
        for (int i = 0; i < 2047; ++i)
            f.write("home/Library/LaunchAgents/entry-" + std::to_string(i), "x");
        bundle(f, "root/Applications/A.app", "A");
        const auto audit = AppAccessAuditReader((f / "root").string()).scan((f / "home").string(), {}, false);
        EXPECT_FALSE(audit.limited);
        EXPECT_EQ(audit.checkedApps, 1);
    }
    {
        // 512 reads and one more entry: limited; the system's bundles still listed, the home's not.
        test::TempFolder f;
        for (int i = 0; i < 512; ++i)
            test::writePlist(f, "home/Library/LaunchAgents/" + std::to_string(1000 + i) + ".plist",
                             dict(stringEntry("Label", "L" + std::to_string(i))));
        f.write("home/Library/LaunchAgents/zz.txt", "x");
        bundle(f, "root/Applications/A.app", "A");
        bundle(f, "home/Applications/B.app", "B");
        const auto audit = AppAccessAuditReader((f / "root").string()).scan((f / "home").string(), {}, false);
        EXPECT_TRUE(audit.limited);
        EXPECT_EQ(audit.checkedStartupFiles, 512);
        EXPECT_EQ(audit.otherStartupItems.size(), 512u);
        ASSERT_EQ(audit.apps.size(), 1u);
        EXPECT_EQ(audit.apps[0].name, "A");
    }
}

TEST(AppAccessAuditReader, AStopBeforeTheStartGivesAnEmptyLimitedAudit) {
    const AuditTree tree;
    std::stop_source stop;
    stop.request_stop();
    const auto audit = AppAccessAuditReader(tree.root.string()).scan(tree.home.string(), {}, true, stop.get_token());
    EXPECT_TRUE(audit.limited);
    EXPECT_TRUE(audit.apps.empty());
    EXPECT_TRUE(audit.otherStartupItems.empty());
    EXPECT_EQ(audit.checkedApps + audit.checkedStartupFiles + audit.unavailable, 0);
}

TEST(AppAccessAuditReader, OrdersAppsByNameAsAFileManagerDoesAndKeepsTiesInListingOrder) {
    test::ScopedLocale locale("en_US.UTF-8");
    test::TempFolder f;
    const std::pair<const char*, const char*> bundles[] = {
        {"a1.app", "App 10"}, {"a2.app", "app 2"}, {"a3.app", "App 2"}, {"a4.app", "Zeta"}, {"a5.app", "beta"}};
    for (const auto& [folder, name] : bundles)
        test::writePlist(f, std::string("root/Applications/") + folder + "/Contents/Info.plist",
                         dict(stringEntry("CFBundleDisplayName", name)));
    const auto audit = AppAccessAuditReader((f / "root").string()).scan((f / "home").string(), {}, false);
    std::vector<std::string> order;
    for (const auto& app : audit.apps)
        order.push_back(app.name + "@" + fs::path(app.path).filename().string());
    EXPECT_EQ(order, (std::vector<std::string>{"app 2@a2.app", "App 2@a3.app", "App 10@a1.app", "beta@a5.app",
                                               "Zeta@a4.app"}));
}

TEST(AppAccessAuditReader, FindsNothingOnThisSystem) {
    // Linux has neither launchd folders nor application bundles: the real scan is empty and says so.
    const auto audit = AppAccessAuditReader().scan(UserFolders::home(), {}, true);
    EXPECT_TRUE(audit.apps.empty());
    EXPECT_TRUE(audit.otherStartupItems.empty());
    EXPECT_EQ(audit.checkedStartupFiles, 0);
    EXPECT_EQ(audit.unavailable, 0);
    EXPECT_FALSE(audit.limited);
}

} // namespace
} // namespace pv
