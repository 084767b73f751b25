/*
 * Builds snapshots by hand, exports them with SnapshotExport::data and examines the JSON, once as
 * whole text against a golden file and otherwise by searching or parsing it. The process() helper
 * plants names, paths and addresses that must not reach the document, and scripted() adds missing
 * and non-finite values. The remaining tests cover how process aliases are numbered, when a parent
 * is linked, and which fields disappear when they have no value.
 */
#include "exchange/snapshot_export.hpp"

#include "common/json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pv {
namespace {

// The name and both paths are there to be searched for later. Start time and parent are set
// freely, since the link between two processes depends on both.
LiveProcess process(std::int32_t pid, std::int32_t parent, std::uint64_t started, std::string name,
                    std::optional<double> cpu, std::vector<ListeningPort> ports = {},
                    std::optional<std::uint64_t> footprint = std::nullopt) {
    return LiveProcess(ProcessIdentity{pid, started}, parent, 1000, name, "/opt/secret/" + name,
                       "/home/alice/project", cpu, 4096ULL * static_cast<std::uint64_t>(pid), false, false,
                       std::move(ports), false, footprint, std::nullopt, std::nullopt);
}

// Three processes listed out of pid order: 500 is a child of 12, 77 names a parent pid (500) that started
// after it, and 12's parent is not in the snapshot.
LiveSnapshot scripted() {
    std::vector<LiveProcess> processes;
    processes.push_back(process(500, 12, 2'000, "claude", 12.5,
                                {ListeningPort{8080, "TCP", "192.168.1.7", false}, ListeningPort{53, "UDP", "127.0.0.1", true}},
                                9'000'000'000'000'000'000ULL));
    processes.push_back(process(12, 1, 1'000, "launcher", std::nullopt));
    // Infinity has no JSON form, so this reading must be left out just like the missing one above.
    processes.push_back(process(77, 500, 1'500, "helper", std::numeric_limits<double>::infinity()));
    SystemSample system;
    system.timestamp = Date{8e8};
    system.usedCPUCores = 1.25;
    // Not a number marks a ratio that was not measured; the export drops the key.
    system.memoryHeadroomRatio = std::numeric_limits<double>::quiet_NaN();
    system.swapUsedBytes = 1024;
    system.thermal = ThermalCondition::fair;
    system.memory = MemoryEvidence{.freeBytes = 1, .inactiveBytes = 2, .wiredBytes = 3, .fileBackedBytes = 4,
                                   .compressedBytes = 5, .swapInBytesPerSecond = 6.5,
                                   .swapOutBytesPerSecond = std::nullopt, .rateIntervalSeconds = 1};
    system.power = PowerEvidence{.lowPowerMode = true, .cpuSpeedLimitPercent = 80, .schedulerLimitPercent = {}};
    // The snapshot is taken 0.75 seconds after its system sample, so the two times differ.
    return LiveSnapshot(Date{8e8 + 0.75}, std::move(processes), system, MemoryPressureLevel::warning, 77, 2,
                        LiveSnapshot::distantPast, 0.125, std::nullopt);
}

// An unreadable file gives an empty string, so a missing golden file shows up as a mismatch.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PV_FIXTURES_DIR) + "/exchange/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SnapshotExport, WritesTheScriptedSnapshotAsTheGoldenDocument) {
    // Comparing the text pins key order, spacing and escapes too, so a deliberate change of format
    // needs a new golden file.
    EXPECT_EQ(SnapshotExport::data(scripted(), 17'179'869'184ULL), fixture("snapshot-export-golden.json"));
}

TEST(SnapshotExport, LeavesOutEveryIdentifyingText) {
    const std::string document = SnapshotExport::data(scripted(), 1);
    // The numbers carry quotes, colons or commas because bare digits such as 500 could also occur
    // inside an unrelated larger number.
    for (const char* secret : {"claude\"", "launcher", "helper", "secret", "alice", "192.168", "127.0.0.1", "\"500\"",
                               ":500", ": 500,", ": 12,", "1500", "2000"})
        EXPECT_EQ(document.find(secret), std::string::npos) << secret;
    // Slashes are written escaped, so the text searched for contains a backslash.
    EXPECT_NE(document.find("executable\\/project"), std::string::npos);
}

TEST(SnapshotExport, AliasesFollowThePidOrderAndParentsMustNotBeYounger) {
    const Json document = json::parse(SnapshotExport::data(scripted(), 1));
    // The snapshot lists 500, 12, 77, but records and aliases follow ascending pids: 12, 77, 500.
    const Json& processes = document.at("processes");
    ASSERT_EQ(processes.size(), 3U);
    EXPECT_EQ(processes[0].at("alias"), "process-1"); // pid 12
    EXPECT_FALSE(processes[0].contains("parentAlias")); // parent pid 1 is not sampled
    EXPECT_FALSE(processes[0].contains("cpuPercent"));
    EXPECT_EQ(processes[1].at("alias"), "process-2"); // pid 77
    EXPECT_FALSE(processes[1].contains("parentAlias")); // pid 500 started after it
    EXPECT_FALSE(processes[1].contains("cpuPercent")); // not finite
    EXPECT_EQ(processes[2].at("alias"), "process-3"); // pid 500
    // Pid 12 started at 1,000 and pid 500 at 2,000, so the parent is older and the link holds.
    EXPECT_EQ(processes[2].at("parentAlias"), "process-1");
    EXPECT_EQ(processes[2].at("physicalFootprintBytes").get<std::uint64_t>(), 9'000'000'000'000'000'000ULL);
    // The distantPast value is written as an ordinary date in year 1, not left out.
    EXPECT_EQ(document.at("socketSampleAt"), "0001-01-01T00:00:00Z");
    EXPECT_FALSE(document.contains("memoryHeadroomRatio"));
}

// Systems reuse pids, so a process that started after its supposed parent's child cannot be that
// parent. With a parent started at 1,000, a child from 1,000 is linked and one from 999 is not.
TEST(SnapshotExport, AParentOfTheSameStartTimeIsLinkedAndAYoungerOneIsNot) {
    const struct {
        std::uint64_t childStarted;
        bool linked;
    } rows[] = {{1'001, true}, {1'000, true}, {999, false}};
    for (const auto& row : rows) {
        std::vector<LiveProcess> processes{process(10, 1, 1'000, "parent", 1.0),
                                           process(11, 10, row.childStarted, "child", 1.0)};
        const Json document = json::parse(
            SnapshotExport::data(LiveSnapshot(Date{0}, processes, SystemSample{}, MemoryPressureLevel::normal,
                                              std::nullopt, 0, Date{0}, 0, std::nullopt),
                                 1));
        EXPECT_EQ(document.at("processes")[1].contains("parentAlias"), row.linked) << row.childStarted;
    }
}

TEST(SnapshotExport, RepeatedPidsShareTheFirstAlias) {
    // Sorted, this gives 3, 9, 9. Pid 3 becomes process-1, the first 9 becomes process-2 and the
    // second 9 reuses that alias. The child started at 7, after both candidates, so its parent
    // link holds either way.
    std::vector<LiveProcess> processes{process(9, 0, 5, "a", 1.0), process(9, 0, 6, "b", 2.0), process(3, 9, 7, "c", 3.0)};
    const Json document = json::parse(
        SnapshotExport::data(LiveSnapshot(Date{0}, processes, SystemSample{}, MemoryPressureLevel::normal,
                                          std::nullopt, 0, Date{0}, 0, std::nullopt),
                             1));
    const Json& records = document.at("processes");
    EXPECT_EQ(records[0].at("alias"), "process-1");
    EXPECT_EQ(records[1].at("alias"), "process-2");
    EXPECT_EQ(records[2].at("alias"), "process-2");
    EXPECT_DOUBLE_EQ(records[1].at("cpuPercent").get<double>(), 1.0); // stable: snapshot order kept
    EXPECT_EQ(records[0].at("parentAlias"), "process-2");
}

TEST(SnapshotExport, AnEmptySnapshotHasAnEmptyProcessList) {
    const std::string text =
        SnapshotExport::data(LiveSnapshot(Date{0}, {}, SystemSample{}, MemoryPressureLevel::unavailable,
                                          std::nullopt, 1, Date{0}, std::nan(""), std::nullopt),
                             0);
    const Json document = json::parse(text);
    EXPECT_TRUE(document.at("processes").is_array());
    EXPECT_TRUE(document.at("processes").empty());
    // The scan time was not a number, so its key is missing, as are the two evidence blocks that
    // were never set.
    EXPECT_FALSE(document.contains("scanSeconds"));
    EXPECT_FALSE(document.contains("memoryEvidence"));
    EXPECT_FALSE(document.contains("powerEvidence"));
    // Date{0} is the start of 2001, the zero point of these dates.
    EXPECT_EQ(document.at("capturedAt"), "2001-01-01T00:00:00Z");
    // Unlike the absent measurements, an unset thermal state is written out as a word.
    EXPECT_EQ(document.at("thermal"), "unavailable");
}

} // namespace
} // namespace pv
