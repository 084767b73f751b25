// Whether a process still runs as the application its row names, read again from a crafted proc tree: the
// check a quit of an application makes of each process at the moment of the stop.

#include "sampling/app_membership.hpp"

#include "process/process_control.hpp"
#include "sampling_fixtures.hpp"
#include "scratch_cgroups.hpp"
#include "signal_children.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace pv {
namespace {

using test::CraftedProcess;

constexpr std::string_view appSlice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
constexpr uint64_t startTicks = 5000;

// The row a pass made of process 100, named by the given desktop id and source.
LiveProcess row(const native::ProcReader& reader, std::optional<std::string> appId,
                LiveProcess::AppSource source = LiveProcess::AppSource::unit) {
    LiveProcess::Labels labels = LiveProcess::Labels::of("/opt/demo/demo", "demo");
    if (appId) {
        labels.appPath = "/usr/share/applications/" + *appId + ".desktop";
        labels.appName = "Demo";
        labels.appId = appId;
        labels.appSource = source;
    }
    return LiveProcess(ProcessIdentity{100, reader.startMicros(startTicks)}, 1, getuid(), "demo", "/opt/demo/demo",
                       "", std::nullopt, 0, false, false, {}, false, std::nullopt, std::nullopt, std::nullopt,
                       labels);
}

TEST(AppMembership, TheGroupsReadNowMustStillNameTheRowsApplication) {
    const std::string demoUnit = std::string(appSlice) + "app-gnome-org.example.Demo-4242.scope\n";
    const std::string terminalTab = std::string(appSlice) + "app-org.gnome.Terminal.slice/vte-spawn-77.scope\n";
    const std::string paintRecord = "[Application]\nname=org.example.Paint\n";
    const struct Case {
        const char* what;
        std::optional<std::string> cgroup; // none: unreadable
        std::optional<std::string> record; // the Flatpak record at its root
        std::optional<std::string> appId; // the row's
        LiveProcess::AppSource source;
        bool holds;
    } cases[] = {
        {"still in its unit", demoUnit, std::nullopt, "org.example.Demo", LiveProcess::AppSource::unit, true},
        {"a second launch's unit", std::string(appSlice) + "app-org.example.Demo@2.service\n", std::nullopt,
         "org.example.Demo", LiveProcess::AppSource::unit, true},
        {"an id found in another case", demoUnit, std::nullopt, "org.example.demo", LiveProcess::AppSource::unit,
         true},
        {"moved into a terminal's scope", terminalTab, std::nullopt, "org.example.Demo",
         LiveProcess::AppSource::unit, false},
        {"moved into another application's unit", std::string(appSlice) + "app-gnome-org.example.Paint-9.scope\n",
         std::nullopt, "org.example.Demo", LiveProcess::AppSource::unit, false},
        {"outside app.slice", "0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt,
         "org.example.Demo", LiveProcess::AppSource::unit, false},
        {"groups that cannot be read", std::nullopt, std::nullopt, "org.example.Demo",
         LiveProcess::AppSource::unit, false},
        {"a Flatpak instance in a terminal's scope", terminalTab, paintRecord, "org.example.Paint",
         LiveProcess::AppSource::flatpak, true},
        {"a record of another application", terminalTab, "[Application]\nname=org.example.Other\n",
         "org.example.Paint", LiveProcess::AppSource::flatpak, false},
        // The unit decides where there is one: a record does not keep a process that a unit names otherwise.
        {"a unit over a record", std::string(appSlice) + "app-gnome-org.example.Other-1.scope\n", paintRecord,
         "org.example.Paint", LiveProcess::AppSource::flatpak, false},
        {"a row of no application", terminalTab, std::nullopt, std::nullopt, LiveProcess::AppSource::unit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CraftedTree proc;
        test::writeBootStat(proc);
        CraftedProcess{.pid = 100, .startTicks = startTicks, .uid = getuid()}.writeTo(proc);
        if (c.cgroup)
            proc.write("100/cgroup", *c.cgroup);
        else
            proc.unreadable("100/cgroup");
        if (c.record) proc.write("100/root/.flatpak-info", *c.record);
        const native::ProcReader reader(proc.root(), false);
        EXPECT_EQ(AppMembership::holds(reader, row(reader, c.appId, c.source)), c.holds);
    }
}

// The groups are proven to be the instance's own: a process id that now names another process, or a
// process that has ended, is no member, whatever its groups say.
TEST(AppMembership, OnlyTheSameInstanceIsAMember) {
    test::CraftedTree proc;
    test::writeBootStat(proc);
    CraftedProcess p{.pid = 100, .startTicks = startTicks, .uid = getuid()};
    p.writeTo(proc);
    proc.write("100/cgroup", std::string(appSlice) + "app-gnome-org.example.Demo-4242.scope\n");
    const native::ProcReader reader(proc.root(), false);
    const LiveProcess demo = row(reader, "org.example.Demo");
    ASSERT_TRUE(AppMembership::holds(reader, demo));

    p.startTicks = startTicks + 1;
    p.writeTo(proc);
    EXPECT_FALSE(AppMembership::holds(reader, demo)) << "reused id";
    p.startTicks = startTicks;
    p.state = 'Z';
    p.writeTo(proc);
    EXPECT_FALSE(AppMembership::holds(reader, demo)) << "ended";
    proc.remove("100");
    EXPECT_FALSE(AppMembership::holds(reader, demo)) << "collected";
}

// Real processes moved between real control groups: the stop of an application reads each one's groups
// again while it holds it, so a process a terminal moved into a scope of its own after the pass is not
// stopped with the application. Made only where this test may create control groups.
TEST(AppMembership, AStopOfAnAppSparesAProcessMovedOutOfItsUnit) {
    test::ScratchCgroups groups;
    if (!groups.available()) GTEST_SKIP() << "no control group can be made here: " << groups.reason();
    const std::string unit = "user@1000.service/app.slice/app-gnome-org.example.Demo-" + std::to_string(getpid()) + ".scope";
    const std::string tab = "user@1000.service/app.slice/vte-spawn-" + std::to_string(getpid()) + ".scope";
    ASSERT_TRUE(groups.make(unit) && groups.make(tab)) << groups.reason();
    test::SignalChild main, shell;
    ASSERT_TRUE(main.valid() && shell.valid());
    ASSERT_TRUE(groups.move(main.pid(), unit) && groups.move(shell.pid(), unit));
    const auto record = [](const test::SignalChild& child) {
        LiveProcess::Labels labels = LiveProcess::Labels::of("/usr/bin/pv-test-child", "pv-test-child");
        labels.appPath = "/usr/share/applications/org.example.Demo.desktop";
        labels.appName = "Demo";
        labels.appId = "org.example.Demo";
        labels.appSource = LiveProcess::AppSource::unit;
        return LiveProcess(ProcessIdentity{child.pid(), child.started()}, getpid(), getuid(), "pv-test-child",
                           "/usr/bin/pv-test-child", "", std::nullopt, 0, false, false, {}, false, std::nullopt,
                           std::nullopt, std::nullopt, labels);
    };
    const native::ProcReader& system = native::ProcReader::system();
    EXPECT_TRUE(AppMembership::holds(system, record(main)));
    EXPECT_TRUE(AppMembership::holds(system, record(shell)));

    ASSERT_TRUE(groups.move(shell.pid(), tab));
    EXPECT_FALSE(AppMembership::holds(system, record(shell)));
    const auto results = ProcessControl::stop({record(shell), record(main)}, false, *Clock::system(),
                                              [&](const LiveProcess& p) { return AppMembership::holds(system, p); });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].message, ProcessControl::leftApplication);
    EXPECT_TRUE(results[1].signalSent);
    EXPECT_EQ(main.reap(), SIGTERM);
    EXPECT_TRUE(shell.running());
}

} // namespace
} // namespace pv
