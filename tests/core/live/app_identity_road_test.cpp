// Linux applications through the product's sampler: a crafted proc tree whose processes run in desktop
// application units, a Flatpak instance and other groups, and an applications folder read by the index the
// program shares; then the live page's grouping by App and the load alert's workloads over that pass.

#include "alerts/load_contributors.hpp"
#include "live/process_grouping.hpp"
#include "live/process_row_texts.hpp"
#include "live/process_texts.hpp"
#include "platform/desktop_entry_refresher.hpp"
#include "process/workload_index.hpp"
#include "sampling/workload_sampler.hpp"
#include "sampling_fixtures.hpp"
#include "temp_folder.hpp"
#include "variable_clock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace pv {
namespace {

using test::CraftedProcess;

constexpr std::string_view appSlice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";

class AppIdentityRoad : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeBootStat(proc);
        applications = folder.path() / "applications";
        entry("org.example.Demo.desktop", "[Desktop Entry]\nType=Application\nName=Demo\nIcon=org.example.Demo\n"
                                          "Exec=demo\n");
        entry("vendor/tool.desktop", "[Desktop Entry]\nType=Application\nName=Vendor Tool\n"
                                     "Icon=/opt/vendor/tool.png\nExec=tool\n");
        entry("org.example.Paint.desktop", "[Desktop Entry]\nType=Application\nName=Paint\nIcon=paint\n");
        entry("org.example.Gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
        entry("org.example.Broken.desktop", "Name=No group\n");
    }

    void entry(const std::string& relative, const std::string& text) {
        const auto path = applications / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // A process of the current user in the given control group.
    void process(int pid, int parent, const std::string& exe, const std::string& cgroup) {
        CraftedProcess p{.pid = pid, .ppid = parent, .uid = getuid()};
        p.name = std::filesystem::path(exe).filename().string();
        p.exe = exe;
        p.writeTo(proc);
        proc.write(std::to_string(pid) + "/cgroup", cgroup);
    }
    void inApp(int pid, int parent, const std::string& exe, const std::string& unit) {
        process(pid, parent, exe, std::string(appSlice) + unit + "\n");
    }

    std::shared_ptr<DesktopEntryRefresher> index() {
        auto refresher = std::make_shared<DesktopEntryRefresher>(
            std::make_shared<DesktopEntryIndex>(std::vector<std::filesystem::path>{applications}));
        // Built here, whatever the refresher's own thread has done by now.
        refresher->index()->refresh();
        return refresher;
    }

    WorkloadSampler::Sources sources(std::shared_ptr<DesktopEntryRefresher> apps) {
        WorkloadSampler::Sources s;
        s.procRoot = proc.root();
        s.sysRoot = sys.root();
        s.live = false;
        s.clock = clock;
        s.system.homeFolder = "/";
        s.applications = std::move(apps);
        return s;
    }

    static std::map<int, const LiveProcess*> byPid(const LiveSnapshot& snapshot) {
        std::map<int, const LiveProcess*> out;
        for (const LiveProcess& p : snapshot.processes())
            out[p.id().pid] = &p;
        return out;
    }

    std::string entryPath(const std::string& relative) const { return (applications / relative).string(); }

    test::TempFolder folder{"pv-app-identity"};
    std::filesystem::path applications;
    test::CraftedTree proc;
    test::CraftedTree sys;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReference(500), 500, 500);
};

TEST_F(AppIdentityRoad, EachUnitFormAndFlatpakNameTheirEntryAndEverythingElseKeepsItsIdentity) {
    inApp(100, 1, "/opt/demo/demo", "app-gnome-org.example.Demo-4242.scope");        // launcher, scope
    inApp(101, 100, "/opt/demo/demo-renderer", "app-gnome-org.example.Demo-4242.scope");
    inApp(102, 100, "/opt/demo/demo-renderer", "app-gnome-org.example.Demo-4242.scope");
    inApp(110, 1, "/opt/demo/demo", "app-org.example.Demo@b7.service");             // no launcher, @n
    inApp(200, 1, "/opt/vendor/tool", "app-vendor\\x2dtool@3.service");              // escaped dash, subfolder
    // A Flatpak instance started from a terminal tab: its record names it.
    process(300, 1, "/app/bin/paint", std::string(appSlice) + "app-org.gnome.Terminal.slice/vte-spawn-1d.scope\n");
    proc.write("300/root/.flatpak-info", "[Application]\nname=org.example.Paint\nruntime=runtime/x/1\n"
                                         "[Instance]\ninstance-id=1\n");
    process(400, 1, "/usr/bin/bash", std::string(appSlice) + "app-org.gnome.Terminal.slice/vte-spawn-2e.scope\n");
    process(500, 1, "/usr/bin/sleep", "0::/\n");
    inApp(600, 1, "/opt/missing/missing", "app-gnome-org.example.Missing-9.scope");  // no such entry
    inApp(700, 1, "/opt/gone/gone", "app-gnome-org.example.Gone-9.scope");           // deleted entry
    inApp(710, 1, "/opt/broken/broken", "app-gnome-org.example.Broken-9.scope");     // unreadable entry
    // The record of a process that an application unit already names is never asked for.
    proc.write("110/root/.flatpak-info", "[Application]\nname=org.example.Paint\n");

    WorkloadSampler sampler(sources(index()));
    const LiveSnapshot snapshot = sampler.sample(false);
    const auto p = byPid(snapshot);
    ASSERT_EQ(p.size(), 11u);

    struct Expected {
        int pid;
        std::optional<std::string> path;
        std::optional<std::string> name;
        std::optional<std::string> icon;
    };
    const std::string demo = entryPath("org.example.Demo.desktop");
    const Expected expected[] = {
        {100, demo, "Demo", "org.example.Demo"},
        {101, demo, "Demo", "org.example.Demo"},
        {110, demo, "Demo", "org.example.Demo"},
        {200, entryPath("vendor/tool.desktop"), "Vendor Tool", "/opt/vendor/tool.png"},
        {300, entryPath("org.example.Paint.desktop"), "Paint", "paint"},
        {400, std::nullopt, std::nullopt, std::nullopt},
        {500, std::nullopt, std::nullopt, std::nullopt},
        {600, std::nullopt, std::nullopt, std::nullopt},
        {700, std::nullopt, std::nullopt, std::nullopt},
        {710, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.pid);
        const LiveProcess& process = *p.at(e.pid);
        EXPECT_EQ(process.appPath(), e.path);
        EXPECT_EQ(process.appName(), e.name);
        EXPECT_EQ(process.appIcon(), e.icon);
    }

    // The live page grouped by App: one section per application, named from its entry.
    const WorkloadIndex index(snapshot.processes());
    std::map<std::string, std::vector<int>> sections;
    for (const ProcessGroup& group : ProcessGroups::group(snapshot.processes(), ProcessGrouping::app, index))
        for (const LiveProcess& row : group.rows)
            sections[group.title].push_back(row.id().pid);
    EXPECT_EQ(sections, (std::map<std::string, std::vector<int>>{
                            {"Demo", {100, 101, 102, 110}},
                            {"Vendor Tool", {200}},
                            {"Paint", {300}},
                            {"No app context", {400, 500, 600, 700, 710}},
                        }));
    EXPECT_EQ(ProcessTexts::processSubtitle(*p.at(101)), "Demo \u00b7 101");
    // What named each application is kept with it.
    EXPECT_EQ(p.at(110)->appId(), "org.example.Demo");
    EXPECT_EQ(p.at(110)->appSource(), LiveProcess::AppSource::unit);
    EXPECT_EQ(p.at(200)->appId(), "vendor-tool");
    EXPECT_EQ(p.at(300)->appId(), "org.example.Paint");
    EXPECT_EQ(p.at(300)->appSource(), LiveProcess::AppSource::flatpak);
    EXPECT_FALSE(p.at(600)->appSource());

    // The load alert's workloads: Demo is one application workload, both of its launches included, that
    // stops all its processes.
    const auto workloads = LoadContributors::group(snapshot.processes());
    const auto launch = std::find_if(workloads.begin(), workloads.end(),
                                     [](const LoadContributor& w) { return w.owner().id().pid == 100; });
    ASSERT_NE(launch, workloads.end());
    EXPECT_EQ(launch->kind(), LoadContributor::Kind::app);
    EXPECT_EQ(launch->name(), "Demo");
    EXPECT_EQ(launch->appPath(), demo);
    std::vector<int> targets;
    for (const LiveProcess& t : launch->targets())
        targets.push_back(t.id().pid);
    EXPECT_EQ(targets, (std::vector<int>{100, 101, 102, 110}));
    EXPECT_EQ(std::count_if(workloads.begin(), workloads.end(),
                            [&](const LoadContributor& w) { return w.appPath() == demo; }),
              1);
}

// Any program can name itself, its folder or its application entry: none of those names may reorder the pid
// beside it in a row, nor bring control bytes into the row.
TEST_F(AppIdentityRoad, NamesThatCouldReorderOrBreakARowAreCleanedAndSetApart) {
    const std::string r = "\uFFFD";
    entry("org.example.Dash.desktop",
          "[Desktop Entry]\nType=Application\nName=DASHES\u202egnp.exe\x1b[2J\\n\nIcon=dash\u202e\n");
    inApp(14930, 1, "/opt/dash/dash", "app-gnome-org.example.Dash-1.scope");
    CraftedProcess folderOnly{.pid = 22402, .uid = getuid()};
    folderOnly.name = "ren\u202eamer\t";
    folderOnly.cwd = "/home/me/\u202eab\u2069cd";
    folderOnly.writeTo(proc);
    proc.write("22402/cgroup", "0::/\n");

    WorkloadSampler sampler(sources(index()));
    const LiveSnapshot snapshot = sampler.sample(false);
    const auto p = byPid(snapshot);
    ASSERT_EQ(p.size(), 2u);
    const LiveProcess& app = *p.at(14930);
    EXPECT_EQ(app.appName(), "DASHES" + r + "gnp.exe" + r + "[2J" + r);
    // The icon name is a lookup key, never shown: kept as written, so it still names its icon.
    EXPECT_EQ(app.appIcon(), "dash\u202e");
    EXPECT_EQ(ProcessTexts::processSubtitle(app), "\u2068DASHES" + r + "gnp.exe" + r + "[2J" + r + "\u2069 \u00b7 14930");
    const WorkloadIndex index(snapshot.processes());
    const auto groups = ProcessGroups::group(snapshot.processes(), ProcessGrouping::app, index);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(ProcessRowTexts::groupTitle(groups.front().title, groups.front().rows.size()),
              "\u2068DASHES" + r + "gnp.exe" + r + "[2J" + r + "\u2069 \u00b7 1");

    const LiveProcess& renamer = *p.at(22402);
    EXPECT_EQ(renamer.name(), "ren" + r + "amer" + r);
    EXPECT_EQ(ProcessTexts::processSubtitle(renamer), "\u2068" + r + "ab" + r + "cd\u2069 \u00b7 22402");
    EXPECT_EQ(ProcessRowTexts::stopLabel(renamer), "Review stop for \u2068ren" + r + "amer" + r + "\u2069, PID 22402");
}

TEST_F(AppIdentityRoad, WithoutAnIndexEveryProcessKeepsItsExecutableIdentity) {
    inApp(100, 1, "/opt/demo/demo", "app-gnome-org.example.Demo-4242.scope");
    WorkloadSampler sampler(sources(nullptr));
    const LiveSnapshot snapshot = sampler.sample(false);
    ASSERT_EQ(snapshot.processes().size(), 1u);
    EXPECT_FALSE(snapshot.processes()[0].appPath());
}

// An instance met in the first pass (the login case: the session's autostart apps, which the desktop moves
// into their units around the moment the program starts) is named once a later pass reads its groups again,
// and one that leaves its unit (a shell that a terminal moves into a scope of its own) loses the name; an
// entry installed after the first pass is found at the pass after the index's refresh.
TEST_F(AppIdentityRoad, GroupsAreReadAgainSoMovesLongAfterTheStartShow) {
    inApp(100, 1, "/opt/missing/missing", "app-gnome-org.example.Missing-9.scope");
    process(200, 1, "/usr/bin/sleep", "0::/\n");
    inApp(300, 1, "/opt/demo/demo", "app-gnome-org.example.Demo-300.scope");
    inApp(301, 300, "/usr/bin/bash", "app-gnome-org.example.Demo-300.scope");
    const auto refresher = index();
    WorkloadSampler sampler(sources(refresher));
    const LiveSnapshot first = sampler.sample(false);
    EXPECT_FALSE(byPid(first).at(100)->appPath());
    EXPECT_EQ(byPid(first).at(301)->appDisplayName(), "Demo");

    entry("org.example.Missing.desktop", "[Desktop Entry]\nType=Application\nName=Missing\n");
    refresher->index()->refresh();
    proc.write("200/cgroup", std::string(appSlice) + "app-gnome-org.example.Demo-1.scope\n");
    proc.write("301/cgroup", std::string(appSlice) + "app-org.gnome.Terminal.slice/vte-spawn-77.scope\n");
    const LiveSnapshot second = sampler.sample(false);
    EXPECT_EQ(byPid(second).at(100)->appDisplayName(), "Missing");
    EXPECT_EQ(byPid(second).at(200)->appDisplayName(), "Demo");
    EXPECT_FALSE(byPid(second).at(301)->appPath());

    // The load alert's workload of Demo no longer holds the shell, so a quit of Demo cannot reach it.
    const auto workloads = LoadContributors::group(second.processes());
    const auto demo = std::find_if(workloads.begin(), workloads.end(),
                                   [](const LoadContributor& w) { return w.owner().id().pid == 200; });
    ASSERT_NE(demo, workloads.end());
    std::vector<int> targets;
    for (const LiveProcess& t : demo->targets())
        targets.push_back(t.id().pid);
    EXPECT_EQ(targets, (std::vector<int>{200, 300}));
}

// A desktop may move a process it has just started into the application's unit only after a pass has met
// it (GNOME creates the scope by an asynchronous call after the exec): a young instance's groups are read
// again for its first passes, and later by the sweep that reads every instance's in turn.
TEST_F(AppIdentityRoad, AProcessMovedIntoItsUnitJustAfterItAppearedIsNamed) {
    constexpr std::string_view shell = "0::/user.slice/user-1000.slice/user@1000.service/session.slice/"
                                       "org.gnome.Shell@x11.service\n";
    process(50, 1, "/usr/bin/gnome-shell", std::string(shell));
    WorkloadSampler sampler(sources(index()));
    sampler.sample(false);

    // The launch: the new process is still in the shell's group when the next pass meets it.
    process(100, 50, "/opt/demo/demo", std::string(shell));
    EXPECT_FALSE(byPid(sampler.sample(false)).at(100)->appPath());
    inApp(100, 50, "/opt/demo/demo", "app-gnome-org.example.Demo-100.scope");
    const LiveSnapshot moved = sampler.sample(false);
    EXPECT_EQ(byPid(moved).at(100)->appDisplayName(), "Demo");
    EXPECT_EQ(byPid(moved).at(100)->appSource(), LiveProcess::AppSource::unit);

    // Another launch that stays in the shell's group past its young passes is still named once moved.
    process(200, 50, "/opt/demo/demo", std::string(shell));
    for (uint32_t pass = 0; pass <= native::ProcessTable::youngInstancePasses; ++pass)
        sampler.sample(false);
    inApp(200, 50, "/opt/demo/demo", "app-gnome-org.example.Demo-200.scope");
    EXPECT_EQ(byPid(sampler.sample(false)).at(200)->appDisplayName(), "Demo");
}

} // namespace
} // namespace pv
