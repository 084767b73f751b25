/*
 * Checks how a thread name is recognised as the main thread's and how weighted stacks are turned
 * into one cautious sentence. Threads are built from lists of frames, outermost call first and
 * leaf last, and interpretation() is compared with the expected reading. What decides a reading is
 * the share of the total weight that waits or idles, not the number of stacks.
 */
#include "exchange/imported_profile.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using Stack = std::pair<std::vector<std::string>, double>;

// Sets isMain directly, so the readings below do not depend on how names are recognised.
ImportedThread mainThread(const std::vector<Stack>& stacks) {
    ImportedThread thread{.name = "Main Thread", .isMain = true, .unit = "none"};
    for (const auto& [frames, weight] : stacks)
        thread.stacks.emplace_back(frames, weight);
    return thread;
}

const std::vector<std::string> idleLoop{"start", "-[NSApplication run]", "CFRunLoopServiceMachPort",
                                        "mach_msg2_trap"};

TEST(ImportedProfile, RecognisesTheMainThreadByName) {
    for (std::string_view name : {"Main Thread", "MAIN THREAD (1)",
                                  "Thread_1 DispatchQueue: com.apple.main-thread", "COM.APPLE.MAIN-THREAD"})
        EXPECT_TRUE(isMainThreadName(name)) << name;
    // The near misses matter: a bare "main", a doubled space or a missing space is not enough,
    // while the accepted names show that case is ignored and that text around the match does no
    // harm.
    for (std::string_view name :
         {"CrRendererMain", "main", "Main  Thread", "mainthread", "Thread_2 worker", ""})
        EXPECT_FALSE(isMainThreadName(name)) << name;
}

TEST(ImportedProfile, ReadsTheMainThreadCautiously) {
    // Half of the weight is the threshold for both readings. Waits of 6 in 10 and of 1 + 1 in 4
    // reach it, the latter with two different wait calls added together. The idle loop reaches it
    // with 3 in 4 but not with 1 in 2.5, which is 40 %.
    const std::vector<std::pair<std::vector<Stack>, std::string_view>> cases{
        // 60 % of the weight ends in a wait.
        {{{{"start", "semaphore_wait_trap"}, 6}, {{"start", "work"}, 4}}, ImportedThread::waitReading},
        // The wait test looks at the leaf only.
        {{{{"__psynch_cvwait", "caller"}, 6}, {{"work"}, 4}}, ImportedThread::mainThreadReading},
        {{{{"KEVENT_ID"}, 1}, {{"pread"}, 1}, {{"work"}, 2}}, ImportedThread::waitReading}, // exactly half
        {{{idleLoop, 3}, {{"work"}, 1}}, ImportedThread::idleReading},
        // "NSApplication run" may straddle two frames, joined by a space.
        {{{{"NSApplication", "run", "CFRunLoopServiceMachPort", "mach_msg"}, 1}},
         ImportedThread::idleReading},
        {{{{"-[NSApplication nextEventMatchingMask:]", "CFRunLoopServiceMachPort", "mach_msg"}, 1}},
         ImportedThread::idleReading},
        // Without a Mach message, or without an event fetch, it is no idle loop.
        {{{{"NSApplication run", "CFRunLoopServiceMachPort"}, 1}}, ImportedThread::mainThreadReading},
        {{{{"CFRunLoopServiceMachPort", "mach_msg"}, 1}}, ImportedThread::mainThreadReading},
        {{{{"NSApplicationrun", "CFRunLoopServiceMachPort", "mach_msg"}, 1}},
         ImportedThread::mainThreadReading},
        // An idle stack whose leaf also waits counts for both; the wait wins.
        {{{{"NSApplication run", "CFRunLoopServiceMachPort", "mach_msg_trap", "kevent"}, 1}},
         ImportedThread::waitReading},
        {{{idleLoop, 1}, {{"work"}, 1.5}}, ImportedThread::mainThreadReading},
        {{{{}, 1}}, ImportedThread::mainThreadReading}, // a stack without frames never waits
        {{}, ImportedThread::mainThreadReading},
    };
    for (const auto& [stacks, expected] : cases)
        EXPECT_EQ(mainThread(stacks).interpretation(), expected) << testing::PrintToString(stacks);

    // On the main thread this stack would give the wait reading; with isMain off, the role is
    // reported as unknown whatever the stacks show.
    ImportedThread worker = mainThread({{{"start", "semaphore_wait_trap"}, 6}});
    worker.isMain = false;
    EXPECT_EQ(worker.interpretation(), "Thread role not established; inspect its recorded stacks.");
}

TEST(ImportedProfile, ComparesStacksByFramesAndWeight) {
    EXPECT_EQ(StackObservation({"a", "b"}, 2), StackObservation({"a", "b"}, 2));
    EXPECT_NE(StackObservation({"a", "b"}, 2), StackObservation({"a", "b"}, 3));
    EXPECT_NE(StackObservation({"a", "b"}, 2), StackObservation({"a"}, 2));
    EXPECT_EQ(mainThread({{idleLoop, 3}, {{"x"}, 1}}).totalWeight(), 4);
}

} // namespace
} // namespace pv
