// The exact texts and look-ups of the live pages.

#include "live/process_texts.hpp"
#include "live_fixtures.hpp"
#include "process/process_catalog.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pv {
namespace {

using test::Proc;

// A fixed pass time for the snapshots; the texts and look-ups tested here are compared with exact
// values, so nothing may depend on the real clock.
const Date t0 = Date::fromUnix(1'800'000'000);

// Keeps the order of the processes, so comparing pid lists checks the ranking as well as the
// selection.
std::vector<std::int32_t> pidsOf(const std::vector<LiveProcess>& processes) {
    std::vector<std::int32_t> out;
    for (const LiveProcess& p : processes)
        out.push_back(p.id().pid);
    return out;
}

TEST(TopContributors, SocketsAndMemory) {
    using Pids = std::vector<std::int32_t>;
    const auto quiet = test::snapshotAt(t0, {{.pid = 1}, {.pid = 2}});
    // For the sockets metric, processes without ports are left out instead of being ranked with
    // zero.
    EXPECT_TRUE(ProcessTexts::topContributors(&quiet, ToolbarMetric::sockets, 8).empty());

    const auto listening = test::snapshotAt(
        t0, {{.pid = 300, .memory = 5, .ports = {test::tcp(1), test::tcp(2)}},
             {.pid = 100, .memory = 9, .ports = {test::tcp(3), test::tcp(4)}},
             {.pid = 200, .memory = 5, .ports = {test::tcp(5), test::tcp(6), test::tcp(7), test::tcp(8), test::tcp(9)}},
             {.pid = 50, .memory = 1}});
    // Pid 200 leads with five sockets. 100 and 300 have two each, and 100, which has more memory,
    // comes first. Pid 50 has none and is missing.
    EXPECT_EQ(pidsOf(ProcessTexts::topContributors(&listening, ToolbarMetric::sockets, 8)), (Pids{200, 100, 300}));
    // RAM, pressure and swap share one ranking by memory: 9, 5, 5, 1. Among the two with 5, pid
    // 200 precedes 300 although the snapshot lists 300 first.
    for (const auto metric : {ToolbarMetric::ram, ToolbarMetric::pressure, ToolbarMetric::swap})
        EXPECT_EQ(pidsOf(ProcessTexts::topContributors(&listening, metric, 8)), (Pids{100, 200, 300, 50}));
    // The limit cuts the list after ranking, so the two largest remain. A zero or negative limit,
    // like a missing snapshot, gives an empty list.
    EXPECT_EQ(pidsOf(ProcessTexts::topContributors(&listening, ToolbarMetric::swap, 2)), (Pids{100, 200}));
    EXPECT_TRUE(ProcessTexts::topContributors(&listening, ToolbarMetric::ram, 0).empty());
    EXPECT_TRUE(ProcessTexts::topContributors(&listening, ToolbarMetric::ram, -3).empty());
    EXPECT_TRUE(ProcessTexts::topContributors(nullptr, ToolbarMetric::ram, 8).empty());
}

TEST(ProcessTexts, ContextAndSubtitle) {
    // Taken from the catalog's first entry, so the test keeps working when the catalog's contents
    // change. The role and category expected below come from the same entry.
    const std::string catalogued(ProcessCatalog::entries().front().name);
    const auto entry = ProcessCatalog::entries().front();
    const auto snapshot = test::snapshotAt(
        t0, {
                {.pid = 10, .name = "Terminal", .executable = "/Applications/Terminal.app/Contents/MacOS/Terminal"},
                {.pid = 11, .parent = 10, .name = "bash", .executable = "/bin/bash",
                 .directory = "/home/me/projects/pulse/"},
                {.pid = 12, .parent = 11, .name = "claude", .executable = "/usr/local/bin/claude", .suspended = true},
                {.pid = 13, .name = "claude", .executable = "/usr/local/bin/claude", .directory = "/"},
                {.pid = 14, .parent = 10, .name = catalogued, .executable = "/usr/libexec/" + catalogued},
                {.pid = 15, .name = "x", .executable = "", .directory = ""},
                {.pid = 16, .name = "Helper", .executable = "/Applications/Terminal.app/Contents/Helpers/h.bin"},
                {.pid = 17, .name = "script", .executable = "/usr/bin/python3.11", .directory = "/srv/app"},
            });
    // Ancestors are found through this index: pid 12 reaches Terminal by way of its parent 11, two
    // levels up.
    const WorkloadIndex index(snapshot.processes());
    struct Case {
        std::int32_t pid;
        std::string context;
        std::string subtitle;
    };
    // The subtitle prefers the application or catalog category, then the last folder of the
    // directory, then the bare pid. A trailing slash is ignored, so ".../pulse/" gives "pulse",
    // while "/" has no folder name and gives "PID 13". The ".11" of "python3.11" is not removed as
    // if it were a file extension.
    for (const Case& c : {
             Case{10, "Inside Terminal", "Terminal · 10"},
             Case{11, "Executable: bash · Terminal ancestor", "pulse · 11"},
             Case{12, "Claude coding agent · suspended by Linux · Terminal ancestor", "PID 12"},
             Case{13, "Claude coding agent", "PID 13"},
             Case{14, std::string(entry.role) + " · Terminal ancestor", std::string(entry.category) + " · 14"},
             Case{15, "Executable unavailable", "PID 15"},
             Case{16, "Inside Terminal", "Terminal · 16"}, // no ancestor suffix for its own application
             Case{17, "Executable: python3.11", "app · 17"},
         }) {
        // Dereferenced without a check, so a pid added to the cases must also be in the snapshot
        // above.
        const LiveProcess& p = *index.byPID(c.pid);
        EXPECT_EQ(ProcessTexts::processContext(p, index), c.context) << c.pid;
        EXPECT_EQ(ProcessTexts::processSubtitle(p), c.subtitle) << c.pid;
    }
}

TEST(ProcessTexts, ObserverSummary) {
    // The pid is passed in, so any number will do and no real process is needed. A missing
    // snapshot and one that lacks this pid read the same.
    const std::int32_t self = 4242;
    EXPECT_EQ(ProcessTexts::observerSummary(nullptr, self), "Monitor measuring");
    const auto withoutSelf = test::snapshotAt(t0, {{.pid = 1}});
    EXPECT_EQ(ProcessTexts::observerSummary(&withoutSelf, self), "Monitor measuring");

    struct Case {
        std::optional<double> cpu;
        double scanSeconds;
        std::uint64_t memory;
        std::string_view locale;
        std::string text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Seconds become whole milliseconds: 0.1234 gives 123. Infinite, negative and excessive times
    // read "unavailable"; 1e17 s would be 1e20 ms, beyond a signed 64-bit integer. The largest
    // memory count shows 8 EiB, not 16, because it is clamped to the signed range. The German
    // locale changes the decimal sign of the size, not that of the CPU share.
    for (const Case& c : {
             Case{std::nullopt, 0.1234, 80ull << 20, "en_US", "Monitor CPU measuring · 80 MiB · scan 123 ms"},
             Case{12.46, 0.05, 1536ull << 20, "en_US", "Monitor 12.5% CPU · 1.5 GiB · scan 50 ms"},
             Case{12.46, 0.05, 1536ull << 20, "de_DE", "Monitor 12.5% CPU · 1,5 GiB · scan 50 ms"},
             Case{0.0, inf, 0, "en_US", "Monitor 0.0% CPU · 0 KiB · scan unavailable"},
             Case{0.0, -1, 0, "en_US", "Monitor 0.0% CPU · 0 KiB · scan unavailable"},
             Case{0.0, 1e17, std::numeric_limits<std::uint64_t>::max(), "en_US",
                  "Monitor 0.0% CPU · 8 EiB · scan unavailable"},
         }) {
        const auto snapshot = test::snapshotAt(t0, {{.pid = self, .cpu = c.cpu, .memory = c.memory}}, c.scanSeconds);
        EXPECT_EQ(ProcessTexts::observerSummary(&snapshot, self, c.locale), c.text);
    }
}

TEST(ProcessTexts, ObservedAndSelected) {
    // The pids are deliberately unsorted, so snapshot order and pid order give different answers
    // below.
    const auto snapshot = test::snapshotAt(t0, {{.pid = 3, .started = 30}, {.pid = 1, .started = 10}, {.pid = 2}});
    // The result is compared by address: it points at the snapshot's own entry, not at a copy, and
    // so is usable only while the snapshot lives. Pid and start time must both match; with start
    // 11 instead of 10 it is a different process that reused the pid.
    EXPECT_EQ(ProcessTexts::observedProcess(&snapshot, Proc{.pid = 1, .started = 10}.build()),
              &snapshot.processes()[1]);
    EXPECT_EQ(ProcessTexts::observedProcess(&snapshot, Proc{.pid = 1, .started = 11}.build()), nullptr);
    EXPECT_EQ(ProcessTexts::observedProcess(nullptr, Proc{}.build()), nullptr);

    // Several selected: the first in snapshot order; an exited selection names nothing.
    EXPECT_EQ(ProcessTexts::selected(&snapshot, {{1, 10}, {3, 30}}), &snapshot.processes()[0]);
    EXPECT_EQ(ProcessTexts::selected(&snapshot, {{9, 9}}), nullptr);
    EXPECT_EQ(ProcessTexts::selected(nullptr, {{1, 10}}), nullptr);
}

} // namespace
} // namespace pv
