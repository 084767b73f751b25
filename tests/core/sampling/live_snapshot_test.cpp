/*
 * Checks that copying a LiveSnapshot shares one process list while equality goes by content, and
 * that a moved-from snapshot can still be asked for its list.
 */
#include "sampling/live_snapshot.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

LiveSnapshot snapshot(std::vector<LiveProcess> processes) {
    return LiveSnapshot(Date{100}, std::move(processes), SystemSample{}, MemoryPressureLevel::normal,
                        std::nullopt, 0, LiveSnapshot::distantPast, 0.1, std::nullopt);
}

// Fixes all but the pid, so two processes built here with the same pid are equal.
LiveProcess process(int32_t pid) {
    return LiveProcess(ProcessIdentity{pid, 1}, 1, 1000, "tool", "/usr/bin/tool", "", 1.0, 4096, false, false,
                       {}, false, std::nullopt, std::nullopt, std::nullopt);
}

TEST(LiveSnapshot, CopiesShareTheProcessListAndCompareByValue) {
    const LiveSnapshot original = snapshot({process(5), process(6)});
    const LiveSnapshot copy = original; // NOLINT: the copy is the point
    EXPECT_EQ(copy.sharedProcesses().get(), original.sharedProcesses().get());
    EXPECT_EQ(copy, original);
    EXPECT_EQ(snapshot({process(5), process(6)}), original); // another list, same processes
    EXPECT_NE(snapshot({process(5)}), original);

    LiveSnapshot moved = snapshot({process(7)});
    const LiveSnapshot taken = std::move(moved);
    EXPECT_EQ(taken.processes().size(), 1u);
    EXPECT_TRUE(moved.processes().empty()); // NOLINT: a moved-from snapshot lists nothing, safely
    // The shared pointer is dereferenced, so it must point to an empty list after the move, not be
    // null.
    EXPECT_TRUE(moved.sharedProcesses()->empty());
}

} // namespace
} // namespace pv
