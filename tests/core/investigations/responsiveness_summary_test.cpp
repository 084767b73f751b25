/*
 * Checks how a capture's samples are reduced to reply counts, a 95th percentile, main-thread and
 * input peaks and one line of details text. Small builders layer the input: a probe is wrapped
 * into a sample's responsiveness window, or heartbeat and event readings are put there instead,
 * and the capture's start and end decide which of them count. The tests compare the numeric fields
 * and much of the text word for word, so a change of wording in the summary has to be made here as
 * well.
 */
#include "records/responsiveness_summary.hpp"

#include "investigation_samples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

namespace pv {
namespace {

using namespace pv::test;
using Status = AppResponseProbe::Status;

// The end of the details text when a capture has no heartbeat or event readings. It starts with a
// space because it is appended directly to the sentence about the app response.
constexpr const char* noMonitorText =
    " PulseVorix main-thread peak unavailable across 0 heartbeats; local input "
    "dispatch peak unavailable across 0 events. Input contents are never collected.";

// The defaults give probes the same name, bundle identifier and version, so they fall under one
// target unless a test says otherwise. The fixed 250 is the value expected back in the summary's
// timeouts.
AppResponseProbe probe(double date, Status status, std::optional<double> ms = std::nullopt,
                       std::optional<std::string> bundleID = "com.example.editor",
                       std::optional<std::string> version = "3.1", std::string app = "Editor") {
    return AppResponseProbe(at(date), app, std::move(bundleID), std::move(version), status, ms, 250);
}

// A sample at `t` whose responsiveness window carries the probe and no heartbeat or event readings.
SystemSample probed(double t, std::optional<AppResponseProbe> appProbe) {
    SystemSample s = sample(t, 1.0);
    s.responsiveness =
        ResponsivenessEvidence(at(t - 1), at(t), 0, std::nullopt, 0, std::nullopt, std::move(appProbe));
    return s;
}

// The counterpart of probed: heartbeat and event readings without an app probe, so these samples
// leave the probe counts alone.
SystemSample monitored(double t, std::int64_t heartbeats, std::optional<double> heartbeatMax,
                       std::int64_t events, std::optional<double> eventMax) {
    SystemSample s = sample(t, 1.0);
    s.responsiveness =
        ResponsivenessEvidence(at(t - 1), at(t), heartbeats, heartbeatMax, events, eventMax, std::nullopt);
    return s;
}

TEST(ResponsivenessSummary, CaptureWithoutEvidence) {
    const ResponsivenessSummary s =
        ResponsivenessSummary::analyze(capture(0, 10, {sample(1, 1.0), sample(2, 1.0)}));
    // Only the details are filled in, so the comparison also expects the other compared fields to
    // keep their default values when nothing was recorded.
    ResponsivenessSummary expected;
    expected.details = std::string("App response probe is off or was not recorded.") + noMonitorText;
    EXPECT_EQ(s, expected);
}

TEST(ResponsivenessSummary, SummarisesRepliesAndMainQueueDelays) {
    std::vector<SystemSample> samples = {
        probed(10, probe(10, Status::replied, 120.0)), probed(12, probe(12, Status::replied, 212.4)),
        probed(14, probe(14, Status::didNotReply)),    probed(16, probe(16, Status::replied, 80.5)),
        probed(18, probe(18, Status::replied, 99.0)),  probed(20, probe(20, Status::replied, 150.0)),
        monitored(22, 60, 38, 0, std::nullopt),        monitored(24, 58, 20, 0, std::nullopt),
    };
    const ResponsivenessSummary s = ResponsivenessSummary::analyze(capture(0, 30, samples));
    EXPECT_EQ(s.probeCount, 6);
    EXPECT_EQ(s.replyCount, 5);
    EXPECT_EQ(s.noReplyCount, 1);
    // The five reply times sort to 80.5, 99, 120, 150 and 212.4. The index is ceil(0.95 * 5) - 1 =
    // 4, the largest; the probe without a reply adds no time.
    EXPECT_EQ(s.p95Milliseconds, 212.4);
    EXPECT_EQ(s.bundleIDs, std::set<std::string>{"com.example.editor"});
    EXPECT_EQ(s.versions, std::set<std::string>{"3.1"});
    EXPECT_EQ(s.timeouts.size(), 1u);
    EXPECT_EQ(*s.timeouts.begin(), 250);
    // The peak is the larger of 38 and 20, while the counts add up: 60 + 58 = 118.
    EXPECT_EQ(s.monitorPeakMilliseconds, 38);
    EXPECT_EQ(s.localEventPeakMilliseconds, std::nullopt);
    EXPECT_EQ(s.monitorCount, 118);
    EXPECT_EQ(s.eventCount, 0);
    EXPECT_EQ(s.unavailableProbeCount, 0);
    // The span runs from the first probe's date to the last one's, 20 - 10. The monitor samples at
    // 22 and 24 do not lengthen it.
    EXPECT_EQ(s.probeSpan, 10);
    EXPECT_EQ(s.details,
              "Editor: 5/6 accessibility-service replies; 1 request did not reply. Reply p95 212.4 ms. "
              "PulseVorix main-thread peak 38.0 ms across 118 heartbeats; local input dispatch peak "
              "unavailable across 0 events. Input contents are never collected.");
}

TEST(ResponsivenessSummary, OnlyTheWindowsSamplesAndFirstProbeOfAnInstantCount) {
    // Both ends of the capture are inclusive. Samples are told apart by their own time and probes
    // by the probe's date, so a sample inside the window can still carry a probe that is left out.
    const std::vector<SystemSample> samples = {
        monitored(-1, 50, 900, 5, 900),                   // before the start
        monitored(31, 50, 900, 5, 900),                   // after the end
        monitored(0, 10, 5, 1, 7),                        // at the start
        monitored(0, 50, 900, 5, 900),                    // a second sample of that instant
        probed(30, probe(20, Status::replied, 10.0)),     // at the end
        probed(25, probe(20, Status::didNotReply)),       // a second probe of the instant 20
        probed(26, probe(40, Status::replied, 500.0)),    // probe dated after the end
        probed(27, probe(-5, Status::permissionMissing)), // probe dated before the start
    };
    const ResponsivenessSummary s = ResponsivenessSummary::analyze(capture(0, 30, samples));
    // The samples at 30 and 25 both carry a probe dated 20. The one listed first wins, which makes
    // this a reply of 10 ms and not a missing reply.
    EXPECT_EQ(s.probeCount, 1);
    EXPECT_EQ(s.replyCount, 1);
    EXPECT_EQ(s.noReplyCount, 0);
    // The probe dated -5 is dropped before its status matters, so it is not counted as unavailable
    // either.
    EXPECT_EQ(s.unavailableProbeCount, 0);
    EXPECT_EQ(s.p95Milliseconds, 10.0);
    // Only the first sample at 0 contributes. Adding its duplicate would give 60 heartbeats and a
    // peak of 900.
    EXPECT_EQ(s.monitorCount, 10);
    EXPECT_EQ(s.eventCount, 1);
    EXPECT_EQ(s.monitorPeakMilliseconds, 5);
    EXPECT_EQ(s.localEventPeakMilliseconds, 7);
    EXPECT_EQ(s.probeSpan, 0);
}

TEST(ResponsivenessSummary, DelaysOutsideTheKeptRangeAreNoMeasurement) {
    // 60000 ms is kept; 60000.5 ms, 75000 ms and negative counts are not measurements.
    const std::vector<SystemSample> kept = {probed(1, probe(1, Status::replied, 60000.0)),
                                            monitored(2, -3, 75000, 2, 60000)};
    const ResponsivenessSummary s = ResponsivenessSummary::analyze(capture(0, 10, kept));
    EXPECT_EQ(s.p95Milliseconds, 60000.0);
    // A negative stored count adds nothing, and 75000 ms is discarded rather than cut down to
    // 60000, so the peak has no value at all.
    EXPECT_EQ(s.monitorCount, 0);
    EXPECT_EQ(s.monitorPeakMilliseconds, std::nullopt);
    EXPECT_EQ(s.localEventPeakMilliseconds, 60000.0);
    EXPECT_EQ(s.details,
              "Editor: 1/1 accessibility-service replies; 0 requests did not reply. Reply p95 60000.0 ms. "
              "PulseVorix main-thread peak unavailable across 0 heartbeats; local input dispatch peak "
              "60000.0 ms across 2 events. Input contents are never collected.");

    // A replied probe without a usable time counts as a probe, not as a reply.
    AppResponseProbe negative = probe(3, Status::replied);
    negative.milliseconds = -4; // as a stored file might hold it
    const ResponsivenessSummary noTimes = ResponsivenessSummary::analyze(
        capture(0, 10, {probed(1, probe(1, Status::replied, 60000.5)), probed(3, negative)}));
    // Here 60000.5 is just over the range and -4 below it. Both stay in the total but are neither
    // replies nor missing replies, so those two counts need not add up to the probe count.
    EXPECT_EQ(noTimes.probeCount, 2);
    EXPECT_EQ(noTimes.replyCount, 0);
    EXPECT_EQ(noTimes.p95Milliseconds, std::nullopt);
    EXPECT_TRUE(noTimes.details.starts_with(
        "Editor: 0/2 accessibility-service replies; 0 requests did not reply. Reply p95 unavailable."));
}

TEST(ResponsivenessSummary, StoredCountsSumWithoutOverflow) {
    SystemSample a = monitored(1, 0, std::nullopt, 0, std::nullopt);
    SystemSample b = monitored(2, 0, std::nullopt, 0, std::nullopt);
    // A plain signed addition of 5 to the largest value would overflow, which is undefined
    // behaviour. The sum has to stop at the maximum instead.
    a.responsiveness->heartbeatCount = std::numeric_limits<std::int64_t>::max();
    b.responsiveness->heartbeatCount = 5;
    const ResponsivenessSummary s = ResponsivenessSummary::analyze(capture(0, 10, {a, b}));
    EXPECT_EQ(s.monitorCount, std::numeric_limits<std::int64_t>::max());
}

TEST(ResponsivenessSummary, TargetKeysDecideThePercentileAndLabel) {
    // Two versions of one application are two targets.
    const ResponsivenessSummary mixed = ResponsivenessSummary::analyze(
        capture(0, 10,
                {probed(1, probe(1, Status::replied, 50.0, "com.example.editor", "3.1")),
                 probed(2, probe(2, Status::replied, 70.0, "com.example.editor", "3.2"))}));
    // Bundle identifier and version together form the key, so one identifier with versions 3.1 and
    // 3.2 gives two keys. Reply times of different targets are not combined into a percentile,
    // though the replies are still counted together as 2/2.
    EXPECT_EQ(mixed.p95Milliseconds, std::nullopt);
    EXPECT_EQ(mixed.bundleIDs.size(), 1u);
    EXPECT_EQ(mixed.versions.size(), 2u);
    EXPECT_TRUE(
        mixed.details.starts_with("Multiple app services (mixed targets/versions): 2/2 accessibility-service "
                                  "replies; 0 requests did not reply. Reply p95 unavailable."));

    // A probe without bundle identifier is keyed by its name, so it meets a probe whose identifier is that
    // name. The label is the name of the last enabled probe.
    const ResponsivenessSummary shared = ResponsivenessSummary::analyze(
        capture(0, 10,
                {probed(1, probe(1, Status::replied, 50.0, std::nullopt, "1", "Editor")),
                 probed(2, probe(2, Status::replied, 70.0, "Editor", "1", "Editor Pro"))}));
    // Both keys are made of Editor and 1, so the times 50 and 70 belong to one target: index
    // ceil(0.95 * 2) - 1 = 1 picks 70.
    EXPECT_EQ(shared.p95Milliseconds, 70.0);
    EXPECT_TRUE(shared.details.starts_with("Editor Pro: 2/2"));

    // Without versions the key ends in "unknown" and the version set stays empty.
    const ResponsivenessSummary unversioned = ResponsivenessSummary::analyze(capture(
        0, 10,
        {probed(1, probe(1, Status::replied, 50.0, "com.example.editor", std::nullopt)),
         probed(2, probe(2, Status::didNotReply, std::nullopt, "com.example.editor", std::nullopt))}));
    // Two probes without a version still share one target, so the percentile exists; it rests on
    // the single reply.
    EXPECT_EQ(unversioned.p95Milliseconds, 50.0);
    EXPECT_TRUE(unversioned.versions.empty());
}

TEST(ResponsivenessSummary, WhyTheAppResponseIsUnavailable) {
    // A status alone, or with the service's silence marked.
    struct Probe {
        Status status;
        bool serviceSilent = false;
    };
    // In the rows with differing probes the text fits the last one: a silent service after a
    // missing permission reports the silence, and a disabled probe after a changed target reports
    // that the probe is off.
    const struct {
        std::vector<Probe> probes;
        const char* text;
    } cases[] = {
        {{{Status::permissionMissing}, {Status::permissionMissing}},
         "App response unavailable: the desktop's accessibility support is off."},
        {{{Status::permissionMissing}, {Status::unsupported, true}},
         "App response unavailable: the desktop's accessibility service did not answer."},
        {{{Status::permissionMissing}, {Status::targetChanged}},
         "App response unavailable: the target changed or does not support this request."},
        {{{Status::unsupported}}, "App response unavailable: Editor does not support this request."},
        {{{Status::targetChanged}, {Status::disabled}}, "App response probe is off or was not recorded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<SystemSample> samples;
        for (std::size_t i = 0; i < c.probes.size(); ++i) {
            // Each probe gets its own second, because a second probe of the same instant would not
            // be counted.
            auto p = probe(static_cast<double>(i + 1), c.probes[i].status);
            p.serviceSilent = c.probes[i].serviceSilent;
            samples.push_back(probed(static_cast<double>(i + 1), p));
        }
        const ResponsivenessSummary s = ResponsivenessSummary::analyze(capture(0, 10, samples));
        // None of these statuses means that a request was sent, so they count as unavailable and
        // not as probes.
        EXPECT_EQ(s.probeCount, 0);
        EXPECT_EQ(s.unavailableProbeCount, static_cast<std::int64_t>(c.probes.size()));
        EXPECT_EQ(s.details, std::string(c.text) + noMonitorText);
    }
}

TEST(ResponsivenessSummary, AttemptsNotSentAreCountedWithWhyBesideTheReplies) {
    // Two replies, then seven attempts that never reached the app: "2/2" must not read as every attempt.
    std::vector<SystemSample> samples{probed(1, probe(1, Status::replied, 10.0)),
                                      probed(2, probe(2, Status::replied, 12.0))};
    // The flag separates two reasons that share the unsupported status: three entries where the
    // service was silent and one where the app lacks support. With one each of the other three
    // statuses that makes seven.
    const std::vector<std::pair<Status, bool>> notSent{
        {Status::unsupported, true}, {Status::unsupported, true}, {Status::unsupported, true},
        {Status::targetChanged, false}, {Status::permissionMissing, false}, {Status::unsupported, false},
        {Status::disabled, false}};
    for (std::size_t i = 0; i < notSent.size(); ++i) {
        auto p = probe(static_cast<double>(i + 3), notSent[i].first);
        p.serviceSilent = notSent[i].second;
        samples.push_back(probed(static_cast<double>(i + 3), p));
    }
    const ResponsivenessSummary s = ResponsivenessSummary::analyze(capture(0, 20, samples));
    EXPECT_EQ(s.probeCount, 2);
    EXPECT_EQ(s.unavailableProbeCount, 7);
    // The reasons appear in a fixed order, not in the order they happened: accessibility support
    // off comes first although its attempt was the fifth of the seven.
    EXPECT_EQ(s.details, std::string("Editor: 2/2 accessibility-service replies; 0 requests did not reply. Reply "
                                     "p95 12.0 ms. 7 requests not sent: 1 with accessibility support off, 3 with "
                                     "the accessibility service not answering, 1 unsupported by the app, 1 after "
                                     "the target changed, 1 with the probe off.") +
                             noMonitorText);
}

// For n = 20, ceil(19) - 1 = 18 picks the value 19; for n = 19, ceil(18.05) - 1 = 18 is also the
// last element. The sizes 19 and 20 sit on either side of the point where the largest value stops
// being chosen.
TEST(ResponsivenessSummary, PercentileIndex) {
    // Reply times 1...n ms stored in shuffled order; the 95th percentile is the element at ceil(0.95 n) - 1.
    const std::pair<int, double> cases[] = {{1, 1}, {10, 10}, {19, 19}, {20, 19}, {100, 95}};
    // The fixed seed repeats the same orders on each run, so a failure can be reproduced. The
    // shuffling matters because times already in order would hide a missing sort.
    std::mt19937 shuffle(7);
    for (const auto& [n, expected] : cases) {
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 1);
        std::shuffle(order.begin(), order.end(), shuffle);
        std::vector<SystemSample> samples;
        for (int i = 0; i < n; ++i)
            samples.push_back(
                probed(i + 1, probe(i + 1, Status::replied, order[static_cast<std::size_t>(i)])));
        EXPECT_EQ(ResponsivenessSummary::analyze(capture(0, 200, samples)).p95Milliseconds, expected) << n;
    }
}

} // namespace
} // namespace pv
