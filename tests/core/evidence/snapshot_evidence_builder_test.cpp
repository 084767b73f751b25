/*
 * Feeds hand-made process lists through the evidence builder and checks the system sample it
 * returns. Processes are folded into workloads by app bundle or agent ancestry, or else stand
 * alone; workloads get hashed ids, and a limited set of leaders goes into the incident, from which
 * the recorded list is drawn. The builder remembers the previous call, so rates, arrivals and
 * departures need two calls on one instance with rising times, and reset cuts that link. Where
 * history must not matter, a test takes a new builder.
 */
#include "evidence/snapshot_evidence_builder.hpp"

#include "snapshot_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

namespace pv {
namespace {

using test::Proc;
using test::snapshotOf;

std::int64_t twelveProcessors() {
    return 12;
}

// Tests below rely on these values: pid 999 is the sampler itself, and a working directory equal
// to the home folder yields no project.
SnapshotEvidenceBuilder builder() {
    return SnapshotEvidenceBuilder(
        {.homeFolder = "/home/me", .ownPID = 999, .activeProcessorCount = &twelveProcessors});
}

// Matches the full display name, PID suffix included, and returns the first hit or null. The
// pointer refers into the sample's own vector, so the sample must outlive it, and its incident
// must be set.
const WorkloadEvidence* find(const SystemSample& sample, std::string_view name) {
    for (const auto& w : sample.incident->workloads)
        if (w.name == name) return &w;
    return nullptr;
}

const std::string editorExe = "/Applications/Editor.app/Contents/MacOS/Editor";
const std::string helperExe = "/Applications/Editor.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper";

// Positions matter as well as contents: a later test edits element 5 (pid 14) and element 10 (pid
// 50) by index, so inserting or reordering entries changes what that test does. An entry without
// .cpu has no processor reading, which is not the same as .cpu = 0.
std::vector<Proc> desktop() {
    return {
        {.pid = 10,
         .started = 1'000'000,
         .name = "Editor",
         .executable = editorExe,
         .cpu = 50,
         .memory = 100,
         .footprint = 80},
        {.pid = 11,
         .parent = 10,
         .started = 2'000'000,
         .name = "Helper",
         .executable = helperExe,
         .cpu = 10,
         .memory = 10},
        {.pid = 12,
         .parent = 10,
         .started = 2'000'000,
         .name = "Helper",
         .executable = helperExe,
         .memory = 10,
         .footprint = 5},
        {.pid = 13,
         .parent = 10,
         .started = 2'000'000,
         .name = "Helper",
         .executable = helperExe,
         .cpu = 10,
         .memory = 10},
        {.pid = 20, .started = 1'000'000, .uid = 502, .name = "Editor", .executable = editorExe, .cpu = 1},
        {.pid = 14,
         .parent = 10,
         .started = 2'000'000,
         .name = "git",
         .executable = "/usr/bin/git",
         .directory = "/home/me/proj",
         .cpu = 2},
        {.pid = 30,
         .started = 1'000'000,
         .name = "Terminal",
         .executable = "/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal",
         .cpu = 1},
        {.pid = 31,
         .parent = 30,
         .started = 2'000'000,
         .name = "zsh",
         .executable = "/bin/zsh",
         .directory = "/home/me/work",
         .cpu = 0},
        {.pid = 40,
         .parent = 31,
         .started = 3'000'000,
         .name = "claude",
         .executable = "/home/me/.local/bin/claude",
         .directory = "/home/me/pulse",
         .cpu = 30},
        {.pid = 41,
         .parent = 40,
         .started = 4'000'000,
         .name = "node",
         .executable = "/usr/bin/node",
         .directory = "/tmp/x",
         .cpu = 20},
        {.pid = 50,
         .started = 1'000'000,
         .name = "daemon",
         .executable = "/usr/local/bin/daemon",
         .directory = "/srv/data/"},
    };
}

TEST(SnapshotEvidenceBuilderTest, RecordingIdsAreTheHashOfTheWorkloadKey) {
    // The literals pin both the key text and the hash. Other tests build their expected ids with
    // recordingID itself, so a changed hash would pass there and fail here. A process key holds
    // pid and start time; an app key holds user id and bundle path.
    EXPECT_EQ(SnapshotEvidenceBuilder::recordingID("process:4242:1700000000000000"),
              "7342e62e0f96f166d3aafc6bd1f7dd8d35a492c0e799c8d94f26ea3f1a1dea17");
    EXPECT_EQ(SnapshotEvidenceBuilder::recordingID("app:501:/Applications/Editor.app"),
              "237eaec915c1c48208642dd6dc7c0e818e583bee008a5c3940493b46127b2957");
}

TEST(SnapshotEvidenceBuilderTest, FoldsProcessesIntoWorkloads) {
    auto b = builder();
    const SystemSample sample = b.sample(snapshotOf(desktop()), std::nullopt, std::nullopt, 100);
    ASSERT_TRUE(sample.incident);
    EXPECT_EQ(sample.incident->workloads.size(), 7u);

    const auto* editor = find(sample, "Editor & helpers");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->id, "237eaec915c1c48208642dd6dc7c0e818e583bee008a5c3940493b46127b2957");
    EXPECT_EQ(editor->association, "App bundle path association; publisher identity not verified");
    // Pid 12 has no processor reading, so it counts as a member but not as readable, and the sum
    // is (50 + 10 + 10) / 100 = 0.7 cores. Resident memory adds all four members, 100 + 10 + 10 +
    // 10 = 130, while footprint adds just pids 10 and 12, 80 + 5 = 85.
    EXPECT_EQ(editor->processCount, 4);
    EXPECT_EQ(editor->cpuReadableCount, 3);
    EXPECT_DOUBLE_EQ(*editor->cpuCores, 0.7);
    EXPECT_EQ(editor->residentBytes, 130u);
    EXPECT_EQ(editor->footprintBytes, 85u);
    EXPECT_EQ(editor->resourceReadableCount, 2);
    EXPECT_FALSE(editor->project);
    EXPECT_FALSE(editor->readBytesPerSecond); // first sample: no rates

    // The same application of another user is another workload; of one process, it has no helpers.
    const auto* otherUsers = find(sample, "Editor");
    ASSERT_NE(otherUsers, nullptr);
    EXPECT_EQ(otherUsers->processCount, 1);
    EXPECT_NE(otherUsers->id, editor->id);

    // Git is a child of pid 10 but its executable lies outside the bundle, so it stays a workload
    // of its own. It runs in /home/me/proj, yet launch ancestry from an app gives it no project.
    const auto* git = find(sample, "git \u00B7 PID 14");
    ASSERT_NE(git, nullptr);
    EXPECT_EQ(git->association, "Observed launch ancestry from Editor");
    EXPECT_FALSE(git->project);
    EXPECT_EQ(git->id, SnapshotEvidenceBuilder::recordingID("process:14:2000000"));

    const auto* shell = find(sample, "zsh \u00B7 PID 31");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->association, "Observed launch ancestry from Terminal");
    EXPECT_FALSE(shell->project);

    const auto* agent = find(sample, "Claude \u00B7 PID 40");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->association, "Observed agent ancestry; project is working-directory context");
    // The project is the last part of the agent's own directory, /home/me/pulse; the node child in
    // /tmp/x is folded in without affecting it.
    EXPECT_EQ(agent->project, "pulse");
    EXPECT_EQ(agent->processCount, 2);
    EXPECT_EQ(agent->id, SnapshotEvidenceBuilder::recordingID("process:40:3000000"));

    const auto* daemon = find(sample, "daemon \u00B7 PID 50");
    ASSERT_NE(daemon, nullptr);
    EXPECT_EQ(daemon->association, "Individual process; ownership unavailable");
    // The trailing slash of /srv/data/ does not count as an empty last part.
    EXPECT_EQ(daemon->project, "data");
    EXPECT_FALSE(daemon->cpuCores);
    EXPECT_EQ(daemon->cpuReadableCount, 0);

    // Recorded workloads: the selected rows with a processor reading, project appended.
    ASSERT_TRUE(sample.workloads);
    const auto recordedAgent = std::find_if(sample.workloads->begin(), sample.workloads->end(),
                                            [&](const RecordedWorkload& r) { return r.id == agent->id; });
    ASSERT_NE(recordedAgent, sample.workloads->end());
    EXPECT_EQ(recordedAgent->name, "Claude \u00B7 PID 40 \u00B7 pulse");
    EXPECT_DOUBLE_EQ(recordedAgent->cpuCores, 0.5);
    EXPECT_EQ(sample.workloads->size(), 6u); // the daemon has no processor reading
}

// The child works in /home/me/proj, which could supply a project name, so the absent project shows
// that the builder does not fall back to a descendant's directory when the agent's own is
// unsuitable.
TEST(SnapshotEvidenceBuilderTest, AgentProjectIsAbsentForHomeOrRoot) {
    for (const std::string directory : {"/home/me", "/", ""}) {
        auto b = builder();
        const auto sample = b.sample(
            snapshotOf(
                {{.pid = 40, .name = "claude", .executable = "/opt/claude", .directory = directory, .cpu = 1},
                 {.pid = 41, .parent = 40, .started = 2'000'000, .directory = "/home/me/proj"}}),
            std::nullopt, std::nullopt, 0);
        ASSERT_EQ(sample.incident->workloads.size(), 1u);
        EXPECT_FALSE(sample.incident->workloads[0].project) << directory;
    }
}

TEST(SnapshotEvidenceBuilderTest, SelectionTakesProcessorThenMemoryThenDiskLeaders) {
    // w0..w15 lead by processor, w16..w19 by memory (0 cores), w20 and w21 by disk (no processor reading);
    // w22 and w23 lead nothing.
    std::vector<Proc> first, second;
    for (int i = 0; i < 24; ++i) {
        Proc p{.pid = 100 + i, .name = "w" + std::to_string(i), .read = 0, .written = 0};
        if (i < 16) p.cpu = 100.0 - i;
        if (i >= 16 && i < 20) p.cpu = 0, p.memory = 1'000'000 - static_cast<std::uint64_t>(i);
        first.push_back(p);
        // The process is already in the first list by now, so its counter rises only in the
        // second: 1,000,000 bytes over 10 seconds give the 100,000 per second checked below.
        if (i == 20 || i == 21) p.written = 1'000'000;
        second.push_back(p);
    }
    auto b = builder();
    // The result is dropped; this call stores the counters, without which the next one has no disk
    // rates and w20 and w21 could not lead by disk.
    b.sample(snapshotOf(first), std::nullopt, std::nullopt, 0);
    const auto sample = b.sample(snapshotOf(second), std::nullopt, std::nullopt, 10);
    std::vector<std::string> names;
    for (const auto& w : sample.incident->workloads)
        names.push_back(w.name.substr(0, w.name.find(' ')));
    std::vector<std::string> expected;
    for (int i = 0; i < 22; ++i)
        expected.push_back("w" + std::to_string(i));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(sample.incident->workloads[20].writtenBytesPerSecond, 100'000.0);
    EXPECT_EQ(sample.incident->workloads[20].readBytesPerSecond, 0.0);
    EXPECT_EQ(sample.workloads->size(), 20u); // the disk leaders have no processor reading

    // When the memory and disk leaders are all among the processor leaders, 16 rows.
    std::vector<Proc> plain;
    // Processor use and memory fall together, so the memory leaders are already chosen, and a
    // first call has no disk rates to add rows by.
    for (int i = 0; i < 20; ++i)
        plain.push_back({.pid = 100 + i, .cpu = 100.0 - i, .memory = 1000 - static_cast<std::uint64_t>(i)});
    EXPECT_EQ(builder().sample(snapshotOf(plain), std::nullopt, std::nullopt, 0).incident->workloads.size(),
              16u);
}

// A builder that has followed the processes for several samples names and orders the workloads of a
// snapshot exactly as a new builder does: a program that replaced its image under the same identity shows
// its new name and a reused process id gets the id of its new identity.
TEST(SnapshotEvidenceBuilderTest, WarmSamplesNameWorkloadsAsANewBuilderWould) {
    std::vector<Proc> procs = desktop();
    for (int i = 0; i < 20; ++i) // more workloads than the processor leaders, with ties in every order
        procs.push_back({.pid = 500 + i, .name = "idle" + std::to_string(i), .memory = 4096});
    auto warm = builder();
    warm.sample(snapshotOf(procs), std::nullopt, std::nullopt, 0);
    procs[5].name = "git-lfs"; // pid 14 execs another program
    procs[10].started = 9'000'000; // pid 50 is a new process
    // With a reading, the daemon ranks ahead of the idle rows, which have none. Without it, it
    // would compete with them by hashed id for the last processor places, and the lookup below
    // could miss it.
    procs[10].cpu = 1;
    // Element 12 is idle1, since desktop() fills 0 to 10, so one workload vanishes between
    // samples.
    procs.erase(procs.begin() + 12);
    warm.sample(snapshotOf(procs), std::nullopt, std::nullopt, 5);
    procs.push_back({.pid = 600, .name = "late", .memory = 4096});

    // Arrival counts and rates depend on earlier calls and may rightly differ between a warm and a
    // new builder, so the comparison covers just identity and labels. Comparing whole vectors also
    // checks selection and order.
    const auto rows = [](const SystemSample& s) {
        std::vector<std::tuple<std::string, std::string, std::string, std::optional<std::string>>> out;
        for (const auto& w : s.incident->workloads)
            out.emplace_back(w.id, w.name, w.association, w.project);
        return out;
    };
    const auto fromWarm = rows(warm.sample(snapshotOf(procs), std::nullopt, std::nullopt, 10));
    const auto fromNew = rows(builder().sample(snapshotOf(procs), std::nullopt, std::nullopt, 10));
    EXPECT_EQ(fromWarm, fromNew);
    const auto named = [&](std::string_view name) {
        return std::any_of(fromWarm.begin(), fromWarm.end(), [&](const auto& r) { return std::get<1>(r) == name; });
    };
    EXPECT_TRUE(named("git-lfs \u00B7 PID 14"));
    EXPECT_FALSE(named("git \u00B7 PID 14"));
    const auto daemon = std::find_if(fromWarm.begin(), fromWarm.end(),
                                     [](const auto& r) { return std::get<1>(r) == "daemon \u00B7 PID 50"; });
    ASSERT_NE(daemon, fromWarm.end());
    EXPECT_EQ(std::get<0>(*daemon), SnapshotEvidenceBuilder::recordingID("process:50:9000000"));
}

TEST(SnapshotEvidenceBuilderTest, ProcessorOrderPutsUnreadableLastAndBreaksTiesById) {
    std::vector<Proc> procs;
    for (int i = 0; i < 18; ++i)
        procs.push_back({.pid = 200 + i, .cpu = 5});
    procs.push_back({.pid = 300}); // no reading
    procs.push_back({.pid = 301, .cpu = 0});
    const auto sample = builder().sample(snapshotOf(procs), std::nullopt, std::nullopt, 0);
    const auto& rows = sample.incident->workloads;
    ASSERT_GE(rows.size(), 16u);
    // Equal readings are ordered by id, a hash, so rows need not follow pid order. The check stops
    // at 16 because rows picked by the memory or disk ranking may follow, outside this order.
    for (std::size_t i = 1; i < 16; ++i)
        EXPECT_LT(rows[i - 1].id, rows[i].id);
    // With 15 busy rows, the sixteenth processor place goes to the row at 0 cores, not the unreadable one.
    std::vector<Proc> narrow(procs.begin(), procs.begin() + 15);
    narrow.push_back({.pid = 300});
    narrow.push_back({.pid = 301, .cpu = 0});
    const auto sixteen = builder().sample(snapshotOf(narrow), std::nullopt, std::nullopt, 0);
    ASSERT_EQ(sixteen.incident->workloads.size(), 16u);
    EXPECT_EQ(sixteen.incident->workloads[15].name, "tool \u00B7 PID 301");
}

TEST(SnapshotEvidenceBuilderTest, TopProcessesAndOwnProcessorUse) {
    std::vector<Proc> procs{{.pid = 1, .cpu = 0.49}, {.pid = 2, .parent = 7, .cpu = 0.5, .memory = 42}};
    for (int i = 0; i < 16; ++i)
        procs.push_back({.pid = 10 + i, .cpu = 20});
    procs.push_back({.pid = 999, .cpu = 3});
    const auto sample = builder().sample(snapshotOf(procs), std::nullopt, std::nullopt, 0);
    ASSERT_EQ(sample.processes.size(), 16u);
    EXPECT_EQ(sample.processes.front().id, 10); // equal readings keep snapshot order
    EXPECT_EQ(sample.processes.back().id, 25);
    // The sixteen processes at 20 percent take all the places, so pid 999 at 3 percent is not
    // listed. Its use is still reported, which means it must be looked up in the snapshot and not
    // in the top list.
    EXPECT_DOUBLE_EQ(*sample.samplerCPUCores, 0.03);

    // Of 0.49 and 0.5 percent just the second is listed, so a reading of exactly 0.5 passes the
    // cut-off; it becomes 0.005 cores. With no pid 999 in the snapshot, the sampler's own use is
    // absent rather than zero.
    const auto few = builder().sample(snapshotOf({procs[0], procs[1]}), std::nullopt, std::nullopt, 0);
    ASSERT_EQ(few.processes.size(), 1u);
    EXPECT_EQ(
        few.processes[0],
        (ProcessObservation{.id = 2, .parentID = 7, .name = "tool", .cpuCores = 0.005, .residentBytes = 42}));
    EXPECT_FALSE(few.samplerCPUCores);
}

TEST(SnapshotEvidenceBuilderTest, ArrivalsDeparturesAndReset) {
    auto b = builder();
    const Proc a{.pid = 1, .read = 0}, c{.pid = 3, .read = 0};
    const Proc bProc{.pid = 2, .read = 0, .written = 0};
    auto first = b.sample(snapshotOf({a, bProc}), std::nullopt, std::nullopt, 0);
    EXPECT_EQ(first.incident->newlyObservedProcesses, 0);
    EXPECT_EQ(first.incident->noLongerObservedProcesses, 0);

    // pid 1 reused by a new process: it counts as new and starts without rates.
    const Proc reused{.pid = 1, .started = 5'000'000, .read = 50'000};
    Proc bLater = bProc;
    bLater.read = 1000;
    auto second = b.sample(snapshotOf({reused, bLater, c}), std::nullopt, std::nullopt, 10);
    // Identity is pid plus start time: the reused pid 1 and pid 3 are the arrivals, and the old
    // pid 1 is the departure.
    EXPECT_EQ(second.incident->newlyObservedProcesses, 2);
    EXPECT_EQ(second.incident->noLongerObservedProcesses, 1);
    const auto* reusedRow = find(second, "tool \u00B7 PID 1");
    ASSERT_NE(reusedRow, nullptr);
    // Pid 1 went from 0 to 50,000 bytes, but across two identities, so no rate is formed. Pid 2
    // went from 0 to 1000 in 10 seconds, hence 100.
    EXPECT_FALSE(reusedRow->readBytesPerSecond);
    EXPECT_EQ(find(second, "tool \u00B7 PID 2")->readBytesPerSecond, 100.0);

    std::vector<std::string> ids;
    for (const auto& w : second.incident->workloads)
        ids.push_back(w.id);

    // Without the reset, the next call would give pid 2 a rate of (2000 - 1000) / 10 = 100, so the
    // absent rate shows that the stored counters are gone. Ids must survive, as they derive from
    // process identity and not from builder state.
    b.reset();
    Proc bLatest = bLater;
    bLatest.read = 2000;
    auto afterReset = b.sample(snapshotOf({reused, bLatest, c}), std::nullopt, std::nullopt, 20);
    EXPECT_EQ(afterReset.incident->newlyObservedProcesses, 0);
    EXPECT_EQ(afterReset.incident->noLongerObservedProcesses, 0);
    EXPECT_FALSE(find(afterReset, "tool \u00B7 PID 2")->readBytesPerSecond);
    std::vector<std::string> idsAfter;
    for (const auto& w : afterReset.incident->workloads)
        idsAfter.push_back(w.id);
    EXPECT_EQ(idsAfter, ids);

    // An empty snapshot: nothing selected, and every previous process has left.
    auto empty = b.sample(snapshotOf({}), std::nullopt, std::nullopt, 30);
    EXPECT_TRUE(empty.processes.empty());
    EXPECT_TRUE(empty.incident->workloads.empty());
    // The recorded list must be present but empty, which differs from having no list. The three
    // departures below are the processes stored by the first call after the reset.
    ASSERT_TRUE(empty.workloads);
    EXPECT_TRUE(empty.workloads->empty());
    EXPECT_EQ(empty.incident->readableProcesses, 0);
    EXPECT_EQ(empty.incident->noLongerObservedProcesses, 3);
    EXPECT_EQ(empty.incident->newlyObservedProcesses, 0);
}

TEST(SnapshotEvidenceBuilderTest, KeepsTheMachineReadingsAndFillsTheIncident) {
    SystemSample system{.timestamp = Date::fromReference(780'000'000),
                        .usedCPUCores = 2.5,
                        .memoryHeadroomRatio = 0.4,
                        .swapUsedBytes = 1024,
                        .diskFreeBytes = 99,
                        .thermal = ThermalCondition::fair,
                        .processes = {ProcessObservation{.id = 77}},
                        .memory = MemoryEvidence{.freeBytes = 5},
                        .power = PowerEvidence{.lowPowerMode = true}};
    HardwareEvidence own{.cpuSensorCount = 1};
    HardwareEvidence given{.cpuSensorCount = 2};
    const ForegroundEvidence front("Editor", std::nullopt, system.timestamp);
    // This is 2^63, so two of them add up to 2^64, which a plain 64-bit sum would wrap to 0. Both
    // processes share the Editor bundle, and their merged total must stop at the maximum instead.
    const auto big = std::numeric_limits<std::uint64_t>::max() / 2 + 1;
    const auto snapshot =
        snapshotOf({{.pid = 10, .executable = editorExe, .memory = big},
                    {.pid = 11, .parent = 10, .started = 2'000'000, .executable = helperExe, .memory = big}},
                   system, own);

    auto b = builder();
    const auto sample = b.sample(snapshot, front, std::nullopt, 0);
    EXPECT_EQ(sample.timestamp, system.timestamp);
    EXPECT_EQ(sample.usedCPUCores, 2.5);
    EXPECT_EQ(sample.memoryHeadroomRatio, 0.4);
    EXPECT_EQ(sample.swapUsedBytes, 1024u);
    EXPECT_EQ(sample.diskFreeBytes, 99);
    EXPECT_EQ(sample.thermal, ThermalCondition::fair);
    EXPECT_EQ(sample.memory, system.memory);
    EXPECT_EQ(sample.power, system.power);
    EXPECT_TRUE(sample.processes.empty()); // replaced by the snapshot's top processes
    EXPECT_FALSE(sample.responsiveness);

    const auto& incident = *sample.incident;
    EXPECT_EQ(incident.logicalCPUs, 12);
    EXPECT_EQ(incident.pressure, "Normal");
    EXPECT_EQ(incident.foreground, front);
    EXPECT_EQ(incident.readableProcesses, 2);
    EXPECT_EQ(incident.unavailableProcesses, 0);
    EXPECT_EQ(incident.scanSeconds, 0.25);
    // No hardware was passed to this call, so the snapshot's own is used; the call below passes
    // another reading, which takes precedence.
    EXPECT_EQ(incident.hardware, own);
    ASSERT_EQ(incident.workloads.size(), 1u);
    EXPECT_EQ(incident.workloads[0].residentBytes, std::numeric_limits<std::uint64_t>::max());

    EXPECT_EQ(b.sample(snapshot, std::nullopt, given, 1).incident->hardware, given);
    EXPECT_GT(SnapshotEvidenceBuilder::Host::current().activeProcessorCount(), 0);
}

} // namespace
} // namespace pv
