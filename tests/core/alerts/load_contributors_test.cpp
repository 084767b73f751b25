#include "alerts/load_contributors.hpp"

#include "alert_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

using Kind = LoadContributor::Kind;
using test::GiB;
using test::Proc;

const std::string editor = "/opt/Editor.app/Contents/MacOS/Editor";
const std::string editorHelper = "/opt/Editor.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper";

// An editor with helpers (one under another user, one started outside it), a terminal whose shell runs a
// coding agent with tools (one of them from the editor's bundle), and a few plain processes, one of them
// listed twice.
std::vector<Proc> machine() {
    return {
        {.pid = 1, .parent = 0, .name = "systemd", .executable = "/usr/lib/systemd/systemd", .cpu = 1.0},
        {.pid = 10, .name = "Editor", .executable = editor, .cpu = 50.0, .memory = 100},
        {.pid = 11, .parent = 10, .name = "Helper", .executable = editorHelper, .cpu = 20.0, .memory = 30},
        {.pid = 12, .parent = 11, .name = "Helper", .executable = editorHelper, .cpu = std::nullopt,
         .memory = 50},
        {.pid = 13, .parent = 10, .name = "Editor", .executable = editor,
         .cpu = std::numeric_limits<double>::quiet_NaN(), .uid = 0},
        {.pid = 14, .name = "Editor", .executable = editor, .cpu = 5.0},
        {.pid = 20, .name = "Terminal", .executable = "/opt/Terminal.app/Contents/MacOS/Terminal"},
        {.pid = 21, .parent = 20, .name = "zsh", .cpu = -5.0, .memory = 7},
        {.pid = 22, .parent = 21, .name = "claude", .cpu = 30.0, .memory = 1000},
        {.pid = 23, .parent = 22, .name = "rg", .cpu = 150.0, .memory = 10},
        // A tool of the session listed a second time stays in the session and counts once.
        {.pid = 23, .parent = 22, .name = "rg", .cpu = 150.0, .memory = 10},
        {.pid = 24, .parent = 22, .name = "Editor", .executable = editor, .cpu = 0.5, .memory = 5},
        {.pid = 25, .parent = 21, .name = "python3", .cpu = 4.0, .memory = 9},
        {.pid = 30, .name = "kworker", .executable = "", .cpu = std::nullopt},
        {.pid = 40, .name = "claude", .executable = "/opt/Claude.app/Contents/MacOS/claude"},
        // The same instance listed a second time is still one workload, counted once.
        {.pid = 25, .parent = 21, .name = "python3", .cpu = 4.0, .memory = 9},
    };
}

TEST(LoadContributors, GroupsAppsAgentsAndProcesses) {
    const auto contributors = LoadContributors::group(test::build(machine()));
    const struct {
        int32_t owner;
        Kind kind;
        std::string name;
        std::string key;
        std::vector<int32_t> members;
        std::vector<int32_t> targets;
        double cpuCores;
        uint64_t memory;
    } expected[] = {
        {1, Kind::process, "systemd", "process:/usr/lib/systemd/systemd", {1},
         {1, 10, 14, 20, 30, 40, 11, 13, 21, 12, 22, 25, 23, 24}, 0.01, 0},
        // Helpers joined through the tree; the one under another user and the one started outside did not.
        {10, Kind::app, "Editor", "app:/opt/Editor.app", {10, 11, 12}, {10}, 0.7, 180},
        {13, Kind::app, "Editor", "app:/opt/Editor.app", {13}, {13}, 0, 0},
        {14, Kind::app, "Editor", "app:/opt/Editor.app", {14}, {14}, 0.05, 0},
        {20, Kind::app, "Terminal", "app:/opt/Terminal.app", {20}, {20}, 0, 0},
        // The shell is its own workload but a stop still reaches everything below it.
        {21, Kind::process, "zsh", "process:/usr/bin/zsh", {21}, {21, 22, 25, 23, 24}, 0, 7},
        // The agent's tools join it, even the one from an application bundle.
        {22, Kind::agent, "Claude session", "agent:Claude", {22, 23, 24}, {22, 23, 24}, 1.805, 1015},
        {25, Kind::process, "python3", "process:/usr/bin/python3", {25}, {25}, 0.04, 9},
        {30, Kind::process, "kworker", "process:kworker", {30}, {30}, 0, 0},
        {40, Kind::agent, "Claude session", "agent:Claude", {40}, {40}, 0, 0},
    };
    ASSERT_EQ(contributors.size(), std::size(expected));
    for (std::size_t i = 0; i < contributors.size(); ++i) {
        const LoadContributor& c = contributors[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.owner);
        EXPECT_EQ(c.owner().id().pid, e.owner); // in the order the owners were first met
        EXPECT_EQ(c.kind(), e.kind);
        EXPECT_EQ(c.name(), e.name);
        EXPECT_EQ(c.ignoreKey(), e.key);
        EXPECT_EQ(test::pids(c.memberIdentities()), e.members);
        EXPECT_EQ(test::pids(c.targets()), e.targets);
        EXPECT_NEAR(c.cpuCores(), e.cpuCores, 1e-12);
        EXPECT_EQ(c.memoryBytes(), e.memory);
        EXPECT_EQ(c.appPath().has_value(), e.kind == Kind::app);
    }
    EXPECT_EQ(contributors[1].appPath(), "/opt/Editor.app");
    // The agent's owner lives in a bundle, but only an application workload has an application path.
    EXPECT_EQ(contributors.back().owner().appPath(), "/opt/Claude.app");
    EXPECT_TRUE(LoadContributors::group(std::vector<LiveProcess>{}).empty());
}

// An application the desktop runs (named through its app unit or Flatpak instance) is one workload per user,
// whatever the parents of its processes; a bundle's processes outside its tree keep their own workloads.
TEST(LoadContributors, ADesktopAppIsOneWorkloadOfEveryProcessOfItAndItsUser) {
    const auto contributors = LoadContributors::group(test::build({
        {.pid = 2, .parent = 1, .name = "systemd", .executable = "/usr/lib/systemd/systemd"},
        {.pid = 50, .parent = 2, .name = "demo", .cpu = 10.0, .memory = 1, .desktopApp = "Demo"},
        {.pid = 51, .parent = 50, .name = "renderer", .cpu = 20.0, .memory = 2, .desktopApp = "Demo"},
        // A shell in a terminal tab the app opened runs apart from it.
        {.pid = 52, .parent = 50, .name = "bash"},
        {.pid = 53, .parent = 52, .name = "helper", .cpu = 1.0, .memory = 4, .desktopApp = "Demo"},
        // A second launch, and a helper that double-forked and was reparented to the user manager.
        {.pid = 60, .parent = 2, .name = "demo", .cpu = 30.0, .memory = 8, .desktopApp = "Demo"},
        {.pid = 61, .parent = 2, .name = "daemon", .cpu = 5.0, .memory = 16, .desktopApp = "Demo"},
        {.pid = 62, .parent = 61, .name = "worker", .cpu = 2.0, .memory = 32, .desktopApp = "Demo"},
        {.pid = 70, .parent = 2, .name = "demo", .cpu = 40.0, .uid = 0, .desktopApp = "Demo"},
        {.pid = 80, .parent = 2, .name = "paint", .desktopApp = "Paint", .flatpak = true},
        {.pid = 81, .parent = 2, .name = "paint", .desktopApp = "Paint", .flatpak = true},
        {.pid = 90, .parent = 2, .name = "Editor", .executable = editor},
        {.pid = 91, .parent = 2, .name = "Editor", .executable = editor},
    }));
    const struct {
        int32_t owner;
        Kind kind;
        std::string key;
        std::vector<int32_t> members;
        std::vector<int32_t> targets;
        double cpuCores;
        uint64_t memory;
    } expected[] = {
        {2, Kind::process, "process:/usr/lib/systemd/systemd", {2}, {2, 50, 60, 61, 70, 80, 81, 90, 91, 51, 52, 62, 53}, 0, 0},
        // The owner's tree first, breadth first, then each other tree; the tab's shell is left out.
        {50, Kind::app, "app:/apps/Demo.desktop", {50, 51, 53, 60, 61, 62}, {50, 51, 53, 60, 61, 62}, 0.68, 63},
        {52, Kind::process, "process:/usr/bin/bash", {52}, {52, 53}, 0, 0},
        // Another user's launch is a workload of its own under the same key.
        {70, Kind::app, "app:/apps/Demo.desktop", {70}, {70}, 0.4, 0},
        {80, Kind::app, "app:/apps/Paint.desktop", {80, 81}, {80, 81}, 0, 0},
        {90, Kind::app, "app:/opt/Editor.app", {90}, {90}, 0, 0},
        {91, Kind::app, "app:/opt/Editor.app", {91}, {91}, 0, 0},
    };
    ASSERT_EQ(contributors.size(), std::size(expected));
    for (std::size_t i = 0; i < contributors.size(); ++i) {
        const LoadContributor& c = contributors[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.owner);
        EXPECT_EQ(c.owner().id().pid, e.owner);
        EXPECT_EQ(c.kind(), e.kind);
        EXPECT_EQ(c.ignoreKey(), e.key);
        EXPECT_EQ(test::pids(c.memberIdentities()), e.members);
        EXPECT_EQ(test::pids(c.targets()), e.targets);
        EXPECT_EQ(test::pids(c.detached().targets()), e.targets);
        EXPECT_NEAR(c.cpuCores(), e.cpuCores, 1e-12);
        EXPECT_EQ(c.memoryBytes(), e.memory);
    }
}

// A quit taken later addresses the application as it runs then, and counts what is left of it.
TEST(LoadContributors, ALaterPassFindsTheDesktopAppAsItRunsThen) {
    const auto first = LoadContributors::group(test::build({
        {.pid = 50, .name = "demo", .desktopApp = "Demo"},
        {.pid = 51, .parent = 50, .name = "renderer", .desktopApp = "Demo"},
        {.pid = 30, .name = "zsh"},
        {.pid = 31, .parent = 30, .name = "sleep"},
    }));
    ASSERT_EQ(first.size(), 3u);
    const LoadContributor app = first[0].detached();
    const LoadContributor shell = first[1].detached();

    // The owner has ended; a new launch and a helper run; the shell's child ended and another started.
    const WorkloadIndex later(test::build({
        {.pid = 51, .parent = 1, .name = "renderer", .desktopApp = "Demo"},
        {.pid = 70, .name = "demo", .desktopApp = "Demo"},
        {.pid = 71, .name = "demo", .uid = 0, .desktopApp = "Demo"},
        {.pid = 30, .name = "zsh"},
        {.pid = 32, .parent = 30, .name = "sleep"},
    }));
    EXPECT_EQ(test::pids(app.targetsIn(later)), (std::vector<int32_t>{51, 70}));
    EXPECT_EQ(app.stillRunning(later), 2u);
    // A helper of the application that took another user's id stays in its unit and still runs, though no
    // stop reaches it; another user's own launch (71, outside this user's processes) is not counted. A
    // process the stop found outside the application is not counted either.
    const WorkloadIndex withHelper(test::build({
        {.pid = 51, .parent = 1, .name = "renderer", .desktopApp = "Demo"},
        {.pid = 70, .name = "demo", .desktopApp = "Demo"},
        {.pid = 71, .name = "demo", .uid = 0, .desktopApp = "Demo"},
        {.pid = 72, .parent = 70, .name = "sandbox", .uid = 0, .desktopApp = "Demo"},
    }));
    EXPECT_EQ(test::pids(app.targetsIn(withHelper)), (std::vector<int32_t>{51, 70}));
    EXPECT_EQ(app.stillRunning(withHelper), 3u);
    const ProcessIdentity left = withHelper.byPID(51)->id();
    EXPECT_EQ(app.stillRunning(withHelper, std::span(&left, 1)), 2u);
    EXPECT_EQ(test::pids(shell.targetsIn(later)), (std::vector<int32_t>{30, 31}));
    EXPECT_EQ(shell.stillRunning(later), 1u);
    EXPECT_EQ(app.stillRunning(WorkloadIndex()), 0u);
}

TEST(LoadContributors, MemoryWrapsAndRepeatedIdentitiesCountOnce) {
    const auto contributors = LoadContributors::group(test::build({
        {.pid = 5, .name = "claude", .memory = std::numeric_limits<uint64_t>::max()},
        {.pid = 6, .parent = 5, .name = "tool", .memory = 3},
    }));
    ASSERT_EQ(contributors.size(), 1u);
    EXPECT_EQ(contributors[0].memoryBytes(), 2u);
}

TEST(LoadContributors, DetachedCopyOutlivesItsPassAndHoldsOnlyItsOwnProcesses) {
    std::optional<LoadContributor> kept;
    {
        const auto contributors = LoadContributors::group(test::build(machine()));
        const LoadContributor* shell = test::findByOwner(contributors, 21);
        ASSERT_NE(shell, nullptr);
        kept = shell->detached();
        EXPECT_EQ(*kept, *shell);
        EXPECT_EQ(kept->detached(), *kept);
    }
    EXPECT_EQ(kept->owner().name(), "zsh");
    EXPECT_EQ(test::pids(kept->targets()), (std::vector<int32_t>{21, 22, 25, 23, 24}));
    EXPECT_EQ(kept->ignoreKey(), "process:/usr/bin/zsh");
}

} // namespace
} // namespace pv
