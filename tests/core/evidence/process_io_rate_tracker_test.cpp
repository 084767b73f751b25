#include "evidence/process_io_rate_tracker.hpp"

#include "snapshot_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pv {
namespace {

using test::Proc;
using Rates = ProcessIORateTracker::Rates;

Rates between(Proc before, Proc after, double gap) {
    ProcessIORateTracker tracker;
    tracker.update({before.build()}, 0);
    return tracker.update({after.build()}, gap).at(after.build().id());
}

TEST(ProcessIORateTrackerTest, RatesFromCumulativeCounters) {
    const Proc before{.read = 1000, .written = 5000};
    const Proc after{.read = 21'000, .written = 5000};
    EXPECT_EQ(between(before, after, 10), (Rates{2000.0, 0.0}));
    EXPECT_EQ(between(before, after, 0.1), (Rates{200'000.0, 0.0}));
    EXPECT_EQ(between(before, after, 30), (Rates{20'000.0 / 30, 0.0}));
    // Too close together or too far apart: no rate at all.
    EXPECT_EQ(between(before, after, 0.05), (Rates{}));
    EXPECT_EQ(between(before, after, 30.5), (Rates{}));
    // A counter that went backwards (reset) gives no rate in that direction only.
    EXPECT_EQ(between(before, Proc{.read = 999, .written = 6000}, 10), (Rates{std::nullopt, 100.0}));
    // A counter that became unreadable, or was unreadable before.
    EXPECT_EQ(between(before, Proc{.read = std::nullopt, .written = 6000}, 10), (Rates{std::nullopt, 100.0}));
    EXPECT_EQ(between(Proc{.written = 5000}, after, 10), (Rates{std::nullopt, 0.0}));
    // The same pid with a new start time is another process: a first sighting.
    EXPECT_EQ(between(before, Proc{.started = 2'000'000, .read = 21'000, .written = 5000}, 10), (Rates{}));
}

TEST(ProcessIORateTrackerTest, TimesThatAreNotNumbersAndEmptyPasses) {
    const Proc p{.read = 0, .written = 0};
    const Proc later{.read = 100, .written = 100};
    ProcessIORateTracker tracker;
    EXPECT_EQ(tracker.update({p.build()}, 0).at(p.build().id()), (Rates{}));
    EXPECT_EQ(tracker.update({later.build()}, std::numeric_limits<double>::infinity()).at(p.build().id()),
              (Rates{}));
    // The counter stored with a time that is not finite gives no rate in the next call either.
    EXPECT_EQ(tracker.update({p.build()}, 10).at(p.build().id()), (Rates{}));
    EXPECT_EQ(tracker.update({later.build()}, 20).at(p.build().id()), (Rates{10.0, 10.0}));

    // An empty pass forgets everything.
    EXPECT_TRUE(tracker.update({}, 25).empty());
    EXPECT_EQ(tracker.update({Proc{.read = 200, .written = 200}.build()}, 30).at(p.build().id()), (Rates{}));

    // A process missing from one pass is forgotten.
    tracker.update({Proc{.pid = 7}.build()}, 35);
    EXPECT_EQ(tracker.update({Proc{.read = 300, .written = 300}.build()}, 40).at(p.build().id()), (Rates{}));
}

} // namespace
} // namespace pv
