/*
 * Checks how compareResponsiveness judges an app's reply times before and after a declared change.
 * A Recording describes one side in a few fields, make() turns it into a capture with one sample
 * per probe, and followUp() wraps the earlier side as the baseline together with the task and its
 * confirmation. The tests follow the order of the decision: first the two recordings must match,
 * then missing replies make the result inconclusive, and after that the p95 reply times are
 * compared.
 */
#include "diagnosis/follow_up_comparison.hpp"

#include "diagnosis_samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pv {
namespace {

using test::capture;
using test::S;
using Probe = AppResponseProbe::Status;

// The title shared by the refusals. The gate test tells refused from accepted pairs by this text,
// because an inconclusive outcome alone could also mean missing replies.
const std::string needsMatching = "Responsiveness comparison needs matching evidence.";

struct Recording {
    double length = 10;
    // One probe per entry: its status and reply time; spread evenly over `span` × length from the start.
    std::vector<std::pair<Probe, std::optional<double>>> probes;
    // A fraction of the length, so a recording can be long enough and still have probes that cover
    // too little of it.
    double span = 1.0;
    // Without a value no sample gets a power reading at all, which is a different case from normal
    // power.
    std::optional<bool> lowPower = false;
    std::string version = "1.0";
    bool fixture = false;
    // A second power mode in the last sample.
    bool switchesPower = false;
};

std::vector<std::pair<Probe, std::optional<double>>> replies(int n, double ms) {
    // Parentheses select the constructor that makes n copies of one entry. Since the replies are
    // all equal, their p95 is simply ms, however the percentile is interpolated.
    return std::vector<std::pair<Probe, std::optional<double>>>(n, {Probe::replied, ms});
}

DiagnosticCapture make(const Recording& r, double start = 0) {
    std::vector<SystemSample> samples;
    const std::size_t n = r.probes.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The first probe falls on the start and the last on start + length × span. Six probes
        // over 10 s land at 0, 2, 4, 6, 8 and 10 s. A single probe sits at the start, which avoids
        // dividing by n − 1 = 0.
        const double t =
            start + (n > 1 ? r.length * r.span * static_cast<double>(i) / static_cast<double>(n - 1) : 0);
        S s(t);
        s.cpu(0.2).probe(r.probes[i].first, r.probes[i].second, t, "Editor", "com.example.editor", r.version);
        // With switchesPower the last sample alone gets the opposite mode, so the recording is
        // mixed. It has no effect when lowPower is empty.
        if (r.lowPower) s.power(r.switchesPower && i + 1 == n ? !*r.lowPower : *r.lowPower);
        samples.push_back(s);
    }
    // The capture covers the full length even if the probes stop earlier, which keeps duration and
    // probe coverage independent of each other.
    DiagnosticCapture c = capture(start, start + r.length, samples);
    c.isFixture = r.fixture;
    return c;
}

FollowUpEvidence followUp(const Recording& before, std::string task = "Open the project",
                          bool confirmed = true) {
    // The baseline starts at −100 s and the later capture at 0, so even a 60 s baseline ends at
    // −40 s and the two never overlap in time.
    return FollowUpEvidence(FollowUpBaseline(make(before, -100)), task, ReportedChange::quit, "", confirmed,
                            ReportedOutcome::notAssessed);
}

DiagnosticComparison compare(const Recording& before, const Recording& after) {
    return compareResponsiveness(followUp(before), make(after));
}

TEST(FollowUpComparison, RefusesUnlessTheRecordingsMatch) {
    const Recording good{10, replies(6, 50)};
    // Changes a copy, so good stays intact and a case differs from the passing pair just in what
    // it names.
    auto with = [&](auto change) {
        Recording r = good;
        change(r);
        return r;
    };
    EXPECT_EQ(compare(good, good).outcome,
              ComparisonOutcome::unchanged); // the baseline pair passes every gate
    // Near-limit pairs fix the gates. Durations may differ by a factor of 1.25 (12.5 / 10) but not
    // 1.26, and probes must span 0.75 of the recording: 45 of 60 s passes, 44 of 60 s does not.
    // The 2.9 s case shortens both sides equally, so it is refused for being too short and not for
    // a mismatch.
    const struct {
        const char* name;
        FollowUpEvidence evidence;
        DiagnosticCapture after;
        bool passes;
    } cases[] = {
        {"not confirmed", followUp(good, "Open the project", false), make(good), false},
        {"empty task", followUp(good, ""), make(good), false},
        {"10 s and 12.5 s", followUp(good), make(with([](Recording& r) { r.length = 12.5; })), true},
        {"10 s and 12.6 s", followUp(good), make(with([](Recording& r) { r.length = 12.6; })), false},
        {"2.9 s", followUp(with([](Recording& r) { r.length = 2.9; })),
         make(with([](Recording& r) { r.length = 2.9; })), false},
        {"low power before, mixed after", followUp(with([](Recording& r) { r.lowPower = true; })),
         make(with([](Recording& r) {
             r.lowPower = true;
             r.switchesPower = true;
         })),
         false},
        {"low power on both sides", followUp(with([](Recording& r) { r.lowPower = true; })),
         make(with([](Recording& r) { r.lowPower = true; })), true},
        {"different power modes", followUp(good), make(with([](Recording& r) { r.lowPower = true; })), false},
        {"no power evidence", followUp(with([](Recording& r) { r.lowPower.reset(); })),
         make(with([](Recording& r) { r.lowPower.reset(); })), false},
        {"fixture against live", followUp(with([](Recording& r) { r.fixture = true; })), make(good), false},
        {"another version after", followUp(good), make(with([](Recording& r) { r.version = "2.0"; })), false},
        {"four probes", followUp(good), make(with([](Recording& r) { r.probes = replies(4, 50); })), false},
        {"one disabled probe", followUp(good), make(with([](Recording& r) {
             // This is a seventh probe after six good replies, so the number of replies is still
             // sufficient and the disabled status itself causes the refusal.
             r.probes.push_back({Probe::disabled, std::nullopt});
         })),
         false},
        {"one target change before", followUp(with([](Recording& r) {
             r.probes.push_back({Probe::targetChanged, {}});
         })),
         make(good), false},
        {"probes span 44 of 60 s", followUp(with([](Recording& r) {
             r.length = 60;
             // The 44.0 forces floating-point division; 44 / 60 in integers would give a span of
             // 0.
             r.span = 44.0 / 60;
         })),
         make(with([](Recording& r) { r.length = 60; })), false},
        {"probes span 45 of 60 s", followUp(with([](Recording& r) {
             r.length = 60;
             r.span = 0.75;
         })),
         make(with([](Recording& r) { r.length = 60; })), true},
    };
    for (const auto& c : cases) {
        const DiagnosticComparison r = compareResponsiveness(c.evidence, c.after);
        // A pass means merely that the gates let the pair through, whatever the verdict on the
        // reply times.
        EXPECT_EQ(r.title != needsMatching, c.passes) << c.name << ": " << r.title;
        // The CPU and memory deltas stay empty for accepted pairs as well as refused ones, since
        // resource load is no measure of the app's response.
        EXPECT_FALSE(r.cpuDelta || r.memoryHeadroomDelta) << c.name;
    }
    const DiagnosticComparison refused = compareResponsiveness(followUp(good, ""), make(good));
    EXPECT_EQ(refused.outcome, ComparisonOutcome::inconclusive);
    EXPECT_EQ(refused.detail,
              "Repeat the same task and app/version for the same duration and power mode, with at "
              "least five enabled app probes (read-only accessibility questions to the app, with the desktop's "
              "accessibility support on) in each capture. Resource load and PulseVorix's own "
              "dispatch delay cannot stand in for the other app's response.");
}

TEST(FollowUpComparison, MissingRepliesAreCensoredEvidence) {
    Recording after{10, replies(8, 50)};
    // One of eight probes goes unanswered. The recordings still match, so this reaches the reply
    // check, which reports 1/8 and gives no faster or slower verdict although the other seven
    // replies equal the baseline.
    after.probes[3] = {Probe::didNotReply, std::nullopt};
    const DiagnosticComparison r = compare(Recording{10, replies(6, 50)}, after);
    EXPECT_EQ(r.outcome, ComparisonOutcome::inconclusive);
    EXPECT_EQ(r.title, "Some app requests did not reply.");
    EXPECT_EQ(r.detail,
              "Before: 0/6; after: 1/8. Missing replies are censored evidence, not zero-latency measurements "
              "or proof of a hang. Repeat the task or import the app's stacks.");
    // A reply without a usable time is no reply time either.
    Recording unusable{10, replies(6, 50)};
    unusable.probes[0] = {Probe::replied, std::nullopt};
    EXPECT_EQ(compare(unusable, Recording{10, replies(6, 50)}).title, "Some app requests did not reply.");
}

// The cases fit a tolerance of 20 ms or 30% of the earlier p95, whichever is larger, with the
// limit itself counting as a change. At 50 ms, 30% is just 15 ms, so 20 ms decides: 70 is worse,
// 69 is not. At 200 ms, 30% is 60 ms: 260 is worse, 259 is not.
TEST(FollowUpComparison, P95ChangeAgainstItsTolerance) {
    const struct {
        double before, after;
        ComparisonOutcome outcome;
    } cases[] = {
        {50, 30, ComparisonOutcome::improved},   {50, 31, ComparisonOutcome::unchanged},
        {50, 70, ComparisonOutcome::worsened},   {50, 69, ComparisonOutcome::unchanged},
        {200, 260, ComparisonOutcome::worsened}, {200, 259, ComparisonOutcome::unchanged},
        {200, 140, ComparisonOutcome::improved}, {200, 141, ComparisonOutcome::unchanged},
    };
    for (const auto& c : cases) {
        const DiagnosticComparison r =
            compare(Recording{10, replies(6, c.before)}, Recording{10, replies(6, c.after)});
        EXPECT_EQ(r.outcome, c.outcome) << c.before << " → " << c.after;
    }
    const DiagnosticComparison faster = compare(Recording{10, replies(6, 50)}, Recording{10, replies(6, 30)});
    EXPECT_EQ(faster.title, "The app service replied faster.");
    EXPECT_EQ(faster.detail,
              "Reply p95 50.0 → 30.0 ms. This measures a read-only accessibility request. It does not "
              "measure pixels, typing or scrolling latency, or prove that the declared change caused "
              "the difference.");
    EXPECT_EQ(compare(Recording{10, replies(6, 50)}, Recording{10, replies(6, 70)}).title,
              "The app service replied more slowly.");
    // A rise of 10 ms stays inside the 20 ms tolerance.
    EXPECT_EQ(compare(Recording{10, replies(6, 50)}, Recording{10, replies(6, 60)}).title,
              "App service response was broadly unchanged.");
}

} // namespace
} // namespace pv
