/*
 * Pins down the timing rules of live refresh and the way evidence is collected for an incident.
 * The cadence checks are tables of plain inputs and results, with missing, infinite and NaN values
 * among them. The capture checks offer samples by timestamp and then finish the capture, with and
 * without a marker that pulls in earlier samples from a buffer. The last test checks that a
 * journal's mark changes even when its number of events does not.
 */
#include "live/incident_capture.hpp"
#include "live/journal_mark.hpp"
#include "live/refresh_cadence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(RefreshCadence, TheLoopIntervalFollowsTheScanTimeAndWhoIsLooking) {
    struct Case {
        std::optional<double> scan;
        bool surface, capture, closer;
        double interval;
    } cases[] = {
        {std::nullopt, true, false, false, 5}, {0.1, true, false, false, 5},  {0.3, true, false, false, 6},
        {1.0, true, false, false, 15},         {inf, true, false, false, 5},  {nan, true, false, false, 5},
        {-1, true, false, false, 5},           {0.6, false, false, true, 12}, {0.1, false, false, true, 10},
        {0.1, false, false, false, 30},        {1.0, false, false, false, 30}, {0.6, false, true, false, 12},
        {std::nullopt, false, false, false, 30},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RefreshCadence::automaticRefreshInterval(c.scan, c.surface, c.capture, c.closer), c.interval)
            << (c.scan ? *c.scan : -99) << " " << c.surface << c.capture << c.closer;
}

TEST(RefreshCadence, CaptureDelayAndProgress) {
    // From the start of the last pass: what is left of 2 s; nothing when the pass itself took longer.
    const struct {
        // A pass started at 100 and seen at 100.25 leaves 1.75 s. A clock that reads earlier than
        // the start, or a NaN on either side, gives the full 2 s, never more.
        double started, now, delay;
    } delays[] = {
        {100, 100, 2}, {100, 100.25, 1.75}, {100, 101.999, 0.001}, {100, 102, 0}, {100, 110, 0},
        {100, 99, 2},  {100, nan, 2},       {nan, 100, 2},
    };
    for (const auto& d : delays)
        EXPECT_NEAR(RefreshCadence::captureDelay(d.started, d.now), d.delay, 1e-9) << d.started << " " << d.now;

    // Progress is one minus the first argument over the second, so 1 of 4 gives 0.75. It is held
    // between 0 and 1: -2 of 3 gives 1 and 5 of 3 gives 0.
    EXPECT_DOUBLE_EQ(RefreshCadence::captureProgress(3, 3), 0);
    EXPECT_DOUBLE_EQ(RefreshCadence::captureProgress(1, 4), 0.75);
    EXPECT_DOUBLE_EQ(RefreshCadence::captureProgress(-2, 3), 1);
    EXPECT_DOUBLE_EQ(RefreshCadence::captureProgress(5, 3), 0);
    EXPECT_DOUBLE_EQ(RefreshCadence::captureProgress(0, 0), 0); // 0/0 is not a number
}

// Only the timestamp is set, as that is what these tests tell samples apart by.
SystemSample sampleAt(double seconds) {
    SystemSample sample;
    sample.timestamp = Date{seconds};
    return sample;
}

TEST(IncidentCapture, RefusesWhilePausedOrBusy) {
    // Any one of the four flags is enough to refuse; only all false lets a capture start.
    EXPECT_FALSE(IncidentCapture::refused(false, false, false, false));
    EXPECT_TRUE(IncidentCapture::refused(true, false, false, false));
    EXPECT_TRUE(IncidentCapture::refused(false, true, false, false));
    EXPECT_TRUE(IncidentCapture::refused(false, false, true, false));
    EXPECT_TRUE(IncidentCapture::refused(false, false, false, true));
    EXPECT_EQ(std::string(LiveCaptureRefused().what()),
              "Resume monitoring and finish any reviewed action before recording.");
}

TEST(IncidentCapture, KeepsNewEvidenceOnceAndNothingOlderThanItsStart) {
    IncidentBuffer buffer(1800, 400);
    // The start is inclusive: 999 is turned away and 1000 kept. A second sample stamped 1000 is
    // refused as already held, so two of the five offers remain.
    IncidentCapture capture(Date{1000}, std::nullopt, buffer);
    EXPECT_FALSE(capture.offer(std::nullopt));
    EXPECT_FALSE(capture.offer(sampleAt(999)));
    EXPECT_TRUE(capture.offer(sampleAt(1000)));
    EXPECT_FALSE(capture.offer(sampleAt(1000)));
    EXPECT_TRUE(capture.offer(sampleAt(1006)));
    // finish() is called on an rvalue and takes the capture over; capture must not be used after
    // this.
    const DiagnosticCapture result = std::move(capture).finish(Date{1010});
    ASSERT_EQ(result.samples.size(), 2U);
    EXPECT_EQ(result.startedAt, Date{1000});
    EXPECT_EQ(result.endedAt, Date{1010});
    EXPECT_FALSE(result.isFixture);
    EXPECT_FALSE(result.marker);
}

TEST(IncidentCapture, AMarkedCaptureBeginsWithTheBufferedMinutesBeforeTheMark) {
    IncidentBuffer buffer(1800, 400);
    // With the mark at 1000 the window opens at 880, so 700 is too old. 1020 is left out because
    // it comes after the mark, even though it precedes the capture's start at 1030.
    for (double t : {700.0, 890.0, 950.0, 990.0, 1020.0})
        buffer.append(sampleAt(t));
    const IncidentMarker marker(Date{1000}, "Typing lags", std::nullopt);
    IncidentCapture capture(Date{1030}, marker, buffer);
    ASSERT_EQ(capture.samples().size(), 3U); // 890, 950, 990: within 120 s up to the mark
    EXPECT_TRUE(capture.offer(sampleAt(1030)));
    const DiagnosticCapture result = std::move(capture).finish(Date{1040});
    // The start moves back to the oldest buffered sample taken in, not to the 1030 passed to the
    // constructor; the three buffered samples plus the one offered make four.
    EXPECT_EQ(result.startedAt, Date{890});
    EXPECT_EQ(result.samples.size(), 4U);
    EXPECT_EQ(result.marker, marker);

    // Nothing collected: the capture starts at its own start.
    EXPECT_EQ(IncidentCapture(Date{5}, std::nullopt, buffer).finish(Date{6}).startedAt, Date{5});
}

// Processes differ only by pid, so each one recorded is a different identity to the journal.
LiveProcess watched(std::int32_t pid) {
    return LiveProcess(ProcessIdentity{pid, 100}, 1, 1000, "job", "/usr/bin/job", "/", std::nullopt, 1, false, false,
                       {}, false, std::nullopt, std::nullopt, std::nullopt);
}

TEST(JournalMark, MovesWithEveryChangeEvenWhenTheCountStays) {
    ProcessLifecycleJournal journal({}, Date{1e6});
    const JournalMark empty = JournalMark::of(journal);
    // Fills the journal exactly to its cap, one event per pid; the assertion after it confirms
    // that each record added one, which the step at the cap relies on.
    for (std::int32_t pid = 2; pid < 2 + static_cast<std::int32_t>(ProcessLifecycleJournal::maximumEvents); ++pid)
        journal.record(watched(pid), Date{1e6}, false, true, {});
    ASSERT_EQ(journal.events().size(), ProcessLifecycleJournal::maximumEvents);
    const JournalMark full = JournalMark::of(journal);
    EXPECT_FALSE(full == empty);

    // At the cap a new note drops the oldest: the count stays, the mark moves.
    journal.record(watched(9999), Date{1e6 + 1}, false, true, {});
    ASSERT_EQ(journal.events().size(), ProcessLifecycleJournal::maximumEvents);
    // Comparing sizes would miss this change, as both are at the cap. An untouched journal must
    // still give equal marks, or every comparison would report a change.
    EXPECT_FALSE(JournalMark::of(journal) == full);
    EXPECT_EQ(JournalMark::of(journal), JournalMark::of(journal));
}

} // namespace
} // namespace pv
