#include "process/workload_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

// A process; `program` names the executable, so "claude" and "codex" carry agent labels and "zsh" none.
LiveProcess proc(int32_t pid, int32_t parent, uint64_t started, const std::string& program = "zsh",
                 bool terminal = true) {
    return LiveProcess(ProcessIdentity{pid, started}, parent, getuid(), program, "/usr/bin/" + program, "",
                       std::nullopt, 0, terminal, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
}

std::vector<int32_t> pids(const std::vector<const LiveProcess*>& list) {
    std::vector<int32_t> out;
    for (const auto* p : list)
        out.push_back(p->id().pid);
    return out;
}

TEST(WorkloadIndex, BuildsTimeConsistentLinks) {
    const WorkloadIndex index({proc(1, 0, 1), proc(10, 1, 5), proc(10, 1, 7), proc(11, 10, 6),
                               proc(12, 10, 4), proc(13, 11, 9), proc(14, 10, 8)});
    EXPECT_EQ(index.processes().size(), 7u);
    ASSERT_NE(index.byPID(10), nullptr);
    EXPECT_EQ(index.byPID(10)->id().started, 5u); // the first of a repeated id
    EXPECT_EQ(index.byPID(99), nullptr);
    // The second record under id 10 is still a child of 1; 12 started before 10 and is not linked.
    EXPECT_EQ(pids(index.children(1)), (std::vector<int32_t>{10, 10}));
    EXPECT_EQ(pids(index.children(10)), (std::vector<int32_t>{11, 14}));

    EXPECT_EQ(pids(index.descendants(ProcessIdentity{1, 1})), (std::vector<int32_t>{1, 10, 10, 11, 14, 13}));
    EXPECT_EQ(pids(index.descendants(ProcessIdentity{13, 9})), (std::vector<int32_t>{13}));
    EXPECT_EQ(pids(index.ancestors(ProcessIdentity{13, 9})), (std::vector<int32_t>{11, 10, 1}));
    EXPECT_TRUE(index.ancestors(ProcessIdentity{12, 4}).empty());
    // A stale start time: not this index's process.
    EXPECT_TRUE(index.ancestors(ProcessIdentity{13, 8}).empty());
    EXPECT_TRUE(index.descendants(ProcessIdentity{10, 7}).empty());
    EXPECT_EQ(index.agentOwner(ProcessIdentity{13, 8}), nullptr);
}

TEST(WorkloadIndex, ReusedParentIdIsNotAParent) {
    const WorkloadIndex index({proc(21, 1, 200), proc(20, 21, 100, "claude")});
    const LiveProcess& child = index.processes()[1];
    EXPECT_TRUE(index.ancestors(child).empty());
    EXPECT_TRUE(index.children(21).empty());
    ASSERT_NE(index.agentOwner(child), nullptr);
    EXPECT_EQ(index.agentOwner(child)->id().pid, 20);

    const WorkloadIndex unlabelled({proc(21, 1, 200, "claude"), proc(20, 21, 100)});
    EXPECT_EQ(unlabelled.agentOwner(unlabelled.processes()[1]), nullptr);
}

TEST(WorkloadIndex, SelfParentedAndCyclicRecordsEndEveryWalk) {
    const WorkloadIndex self({proc(0, 0, 0)});
    EXPECT_TRUE(self.ancestors(self.processes()[0]).empty());
    EXPECT_TRUE(self.children(0).empty());
    EXPECT_EQ(pids(self.descendants(self.processes()[0])), (std::vector<int32_t>{0}));

    // Two records that are each other's parents (equal start times make both links pass the time rule).
    const WorkloadIndex cycle({proc(7, 8, 10), proc(8, 7, 10), proc(9, 8, 11)});
    EXPECT_EQ(pids(cycle.ancestors(cycle.processes()[0])), (std::vector<int32_t>{8}));
    EXPECT_EQ(pids(cycle.ancestors(cycle.processes()[2])), (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(pids(cycle.descendants(cycle.processes()[0])), (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(cycle.agentOwner(cycle.processes()[2]), nullptr);
}

TEST(WorkloadIndex, AncestorChainIsCappedAt256) {
    std::vector<LiveProcess> chain;
    for (int32_t pid = 1; pid <= 300; ++pid)
        chain.push_back(proc(pid, pid - 1, static_cast<uint64_t>(pid)));
    const WorkloadIndex index(std::move(chain));
    const auto up = index.ancestors(ProcessIdentity{300, 300});
    ASSERT_EQ(up.size(), 256u);
    EXPECT_EQ(up.front()->id().pid, 299);
    EXPECT_EQ(up.back()->id().pid, 44);
    EXPECT_EQ(index.descendants(ProcessIdentity{1, 1}).size(), 300u);
}

TEST(WorkloadIndex, AgentRootsAndOwners) {
    const WorkloadIndex index({
        proc(1, 0, 1, "init", false), proc(100, 1, 10, "claude", true), // outer session
        proc(101, 100, 11, "zsh", true),                                // its shell
        proc(102, 101, 12, "claude", true),                             // nested: same label, same terminal
        proc(103, 100, 13, "codex", true),   // another agent under it: a root of its own
        proc(104, 101, 14, "claude", false), // no terminal: a root of its own
        proc(105, 102, 15, "zsh", true),
        proc(106, 103, 16, "claude", true), // under Codex: the walk stops at the other label
    });
    EXPECT_EQ(pids(index.agentRoots()), (std::vector<int32_t>{100, 103, 104, 106}));
    EXPECT_EQ(index.agentOwner(ProcessIdentity{105, 15})->id().pid, 102);
    EXPECT_EQ(index.agentOwner(ProcessIdentity{101, 11})->id().pid, 100);
    EXPECT_EQ(index.agentOwner(ProcessIdentity{1, 1}), nullptr);

    // Same-labelled agents that are each other's parents: one root, the smaller process id.
    const WorkloadIndex cycle({proc(6, 5, 10, "claude"), proc(5, 6, 10, "claude")});
    EXPECT_EQ(pids(cycle.agentRoots()), (std::vector<int32_t>{5}));
}

// The whole-list answer must match the one-process walk everywhere: labels above and below, a repeated id
// (another instance, or the same one read twice), a parent that started later, a labelled and an unlabelled
// cycle, and a chain met from its far end first.
TEST(WorkloadIndex, AgentOwnersOfTheWholeListMatchEachWalk) {
    const std::vector<std::vector<LiveProcess>> lists = {
        {proc(1, 0, 1, "init"), proc(100, 1, 10, "claude"), proc(101, 100, 11), proc(102, 101, 12, "codex"),
         proc(103, 102, 13), proc(104, 1, 14), proc(101, 100, 15, "claude"), proc(105, 106, 16),
         proc(106, 1, 20, "aider")},
        {proc(7, 8, 10), proc(8, 7, 10), proc(9, 8, 11, "claude"), proc(10, 9, 12)},
        {proc(7, 8, 10), proc(8, 7, 10, "codex"), proc(9, 7, 11)},
        {proc(5, 4, 5), proc(4, 3, 4), proc(3, 2, 3, "claude"), proc(2, 1, 2), proc(1, 0, 1)},
        // A session's child read twice: the second reading is the same instance, in the same session.
        {proc(1, 0, 1, "init"), proc(100, 1, 10, "claude"), proc(101, 100, 11), proc(101, 100, 11)},
    };
    for (const auto& list : lists) {
        const WorkloadIndex index(list);
        const auto owners = index.agentOwners();
        ASSERT_EQ(owners.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(owners[i], index.agentOwner(index.processes()[i])) << "pid " << list[i].id().pid;
    }
}

TEST(WorkloadGrouping, AnswersOverAPlainList) {
    const std::vector<LiveProcess> list = {proc(1, 0, 1), proc(2, 1, 2, "aider"), proc(3, 2, 3)};
    const auto owner = WorkloadGrouping::agentOwner(list[2], list);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->id().pid, 2);
    EXPECT_FALSE(WorkloadGrouping::agentOwner(proc(3, 2, 99), list));
    const auto below = WorkloadGrouping::descendants(list[1], list);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below[1].id().pid, 3);
}

} // namespace
} // namespace pv
