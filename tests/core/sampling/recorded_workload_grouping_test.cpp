// Folding processes into recorded workloads.

#include "sampling/recorded_workload_grouping.hpp"

#include "common/sha256.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pv;

namespace {

// Checks how a list of processes is folded into workloads, each with a name, an association text,
// an id, a processor share and a process count. proc() sets the start time to 1000 plus the pid
// unless one is given, so an id such as process:20:1020 can be written down in advance. Processes
// carry their processor use in percent of one core and workloads carry it in cores, so 20 and 30
// together become 0.5.
LiveProcess proc(int32_t pid, int32_t parent, std::string name, std::string exe, std::optional<double> cpu,
                 uint64_t started = 0, uint32_t uid = 501) {
    return LiveProcess({pid, started == 0 ? 1000u + static_cast<uint64_t>(pid) : started}, parent, uid,
                       std::move(name), std::move(exe), "", cpu, 1 << 20, false, false, {}, false,
                       std::nullopt, std::nullopt, std::nullopt);
}

// Capital digits are refused, so the id has one spelling only.
bool isHex64(std::string_view s) {
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

TEST(RecordedWorkloadGrouping, AnAppOfOneProcessHasNoHelpersToName) {
    const auto w = RecordedWorkloadGrouping::group({proc(10, 1, "Example", "/Applications/Example.app/Contents/MacOS/Example", 20)});
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].name, "Example");
    EXPECT_EQ(w[0].association, RecordedWorkload::appBundleAssociation);
}

TEST(RecordedWorkloadGrouping, ProcessesInsideOneBundleAreOneWorkload) {
    // The helper sits in a bundle of its own inside the first one. The outermost .app decides,
    // otherwise this would be two workloads.
    const auto w = RecordedWorkloadGrouping::group({
        proc(10, 1, "Example", "/Applications/Example.app/Contents/MacOS/Example", 20),
        proc(11, 10, "Helper",
             "/Applications/Example.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper", 30),
    });
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].name, "Example & helpers");
    EXPECT_EQ(w[0].association, RecordedWorkload::appBundleAssociation);
    EXPECT_DOUBLE_EQ(w[0].cpuCores, 0.5);
    EXPECT_EQ(w[0].processCount, 2);
    ASSERT_TRUE(w[0].id.starts_with("app:"));
    EXPECT_TRUE(isHex64(w[0].id.substr(4)));
    // The user id is hashed along with the bundle path, so the same application run by two users
    // gives two ids.
    EXPECT_EQ(w[0].id, "app:" + sha256Hex("app:501:/Applications/Example.app"));
}

// A desktop application named by its systemd app unit or its Flatpak instance record says so; the text of a
// stored record is whatever it was written with.
TEST(RecordedWorkloadGrouping, ADesktopAppSaysWhatTiedItsProcessesTogether) {
    using Source = LiveProcess::AppSource;
    const std::pair<Source, std::string_view> cases[] = {
        {Source::unit, "systemd app unit association; publisher identity not verified"},
        {Source::flatpak, "Flatpak instance record association; publisher identity not verified"},
    };
    for (const auto& [source, association] : cases) {
        LiveProcess::Labels labels = LiveProcess::Labels::of("/usr/bin/gedit", "gedit");
        // These fields replace what was derived from the executable and the name. The workload
        // takes its name from appName, not from the process.
        labels.appPath = "/usr/share/applications/org.gnome.gedit.desktop";
        labels.appName = "Text Editor";
        labels.appId = "org.gnome.gedit";
        labels.appSource = source;
        const LiveProcess editor({40, 1040}, 1, 501, "gedit", "/usr/bin/gedit", "", 20.0, 1 << 20, false, false, {},
                                 false, std::nullopt, std::nullopt, std::nullopt, labels);
        const auto w = RecordedWorkloadGrouping::group({editor});
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].name, "Text Editor"); // one process: no helpers to speak for
        EXPECT_EQ(w[0].association, association);
        // The helper has another executable and the same parent, 1, as the editor. Neither path
        // nor ancestry links the two, so the shared labels have to.
        const LiveProcess helper({41, 1041}, 1, 501, "gedit-helper", "/usr/libexec/gedit-helper", "", 5.0, 1 << 20,
                                 false, false, {}, false, std::nullopt, std::nullopt, std::nullopt, labels);
        const auto both = RecordedWorkloadGrouping::group({editor, helper});
        ASSERT_EQ(both.size(), 1u);
        EXPECT_EQ(both[0].name, "Text Editor & helpers");
        EXPECT_EQ(both[0].association, association);
        // The record goes through JSON and back with the association it was given; reading does
        // not work out a new one.
        const RecordedWorkload stored{"app:x", "Editor & helpers", std::string(RecordedWorkload::appBundleAssociation), 1,
                                      1};
        EXPECT_EQ(RecordedWorkload::fromJson(stored.toJson()).association, RecordedWorkload::appBundleAssociation);
    }
}

TEST(RecordedWorkloadGrouping, WorkLaunchedByAnApplicationIsKeyedByTheApplicationProcess) {
    const auto w = RecordedWorkloadGrouping::group({
        proc(20, 1, "Terminal", "/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal", std::nullopt),
        proc(21, 20, "zsh", "/bin/zsh", 10),
    });
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].name, "Terminal-launched work");
    EXPECT_EQ(w[0].association, RecordedWorkload::launchAncestryAssociation);
    // The key holds the pid and start time of the terminal, not of the shell, although the
    // terminal has no processor reading of its own. The 0.1 cores below are the shell's 10
    // percent.
    EXPECT_EQ(w[0].id, "process:20:1020:Terminal-launched work");
    EXPECT_DOUBLE_EQ(w[0].cpuCores, 0.1);
}

TEST(RecordedWorkloadGrouping, DescendantsOfACodingAgentAreItsSession) {
    const auto w = RecordedWorkloadGrouping::group({
        proc(30, 1, "claude", "/usr/local/bin/claude", 5),
        proc(31, 30, "node", "/usr/bin/node", 15),
        proc(32, 31, "rg", "/usr/bin/rg", 0),
    });
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].name, "Claude \u00B7 PID 30");
    EXPECT_EQ(w[0].association, RecordedWorkload::agentAssociation);
    EXPECT_EQ(w[0].id, "process:30:1030:Claude \u00B7 PID 30");
    // rg is a grandchild of the agent and uses 0 percent. It still counts, so the whole chain
    // belongs to the session and a reading of zero differs from a missing one.
    EXPECT_EQ(w[0].processCount, 3);
    EXPECT_DOUBLE_EQ(w[0].cpuCores, 0.2);
}

TEST(RecordedWorkloadGrouping, SingleProcessesAndWhatIsLeftOut) {
    const double nan = std::nan("");
    const auto w = RecordedWorkloadGrouping::group({
        proc(40, 1, "make", "/usr/bin/make", 0.4), proc(41, 1, "idle", "/usr/bin/idle", std::nullopt),
        proc(42, 1, "weird", "/usr/bin/weird", nan), proc(43, 1, "negative", "/usr/bin/negative", -3),
        proc(40, 1, "make", "/usr/bin/make", 50), // the same instance again: counted once
    });
    // Missing, NaN and negative readings leave no workload behind. Pid 40 comes twice with the
    // same start time and the first row is kept: counting both would give 0.504 cores instead of
    // 0.004.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].name, "make \u00B7 PID 40");
    EXPECT_EQ(w[0].association, RecordedWorkload::individualProcessAssociation);
    EXPECT_DOUBLE_EQ(w[0].cpuCores, 0.004);
    EXPECT_EQ(w[0].processCount, 1);
}

TEST(RecordedWorkloadGrouping, NamesAreCleanedButProcessKeysKeepTheLabel) {
    // The label is 160 characters long with its line break, well past the 100 that a shown name
    // may have.
    const std::string longName = "line\nbreak" + std::string(150, 'x');
    const auto w = RecordedWorkloadGrouping::group({proc(50, 1, longName, "/usr/bin/tool", 1)});
    ASSERT_EQ(w.size(), 1u);
    // The line break goes before the cut, and the PID suffix falls beyond it.
    EXPECT_EQ(w[0].name, ("linebreak" + std::string(150, 'x')).substr(0, 100));
    // The key keeps the line break, the full length and the suffix, so cleaning a name for display
    // must not touch it.
    EXPECT_EQ(w[0].id, "process:50:1050:" + longName + " \u00B7 PID 50");
}

TEST(RecordedWorkloadGrouping, OrderedByCoresThenById) {
    std::vector<LiveProcess> processes;
    // The first twenty tie at 10 percent, which leaves their order to the id. The others rise from
    // 25 to 44 percent, so the last one added, p39, must come first.
    for (int i = 0; i < 40; ++i)
        processes.push_back(proc(100 + i, 1, "p" + std::to_string(i), "/usr/bin/p", i < 20 ? 10.0 : 5.0 + i));
    const auto w = RecordedWorkloadGrouping::group(processes);
    ASSERT_EQ(w.size(), 40u);
    EXPECT_EQ(w[0].name, "p39 \u00B7 PID 139");
    for (std::size_t i = 1; i < w.size(); ++i) {
        EXPECT_GE(w[i - 1].cpuCores, w[i].cpuCores);
        if (w[i - 1].cpuCores == w[i].cpuCores) {
            // The comparison is strict and made on text: two equal neighbours would mean the same
            // workload listed twice.
            EXPECT_LT(w[i - 1].id, w[i].id);
        }
    }
}
