/*
 * Checks how a capture is reduced to a follow-up baseline, and how the user's reported choices are
 * stored and shown. A baseline takes the part of the capture from its start, or from a later
 * marker, up to its end, keeps one sample per timestamp in time order, and then thins the result
 * to at most 64. The tests build captures from plain second offsets and turn the baseline's
 * samples back into offsets to compare. Stored texts are checked apart from displayed ones,
 * because files depend on the first while the second may change with the platform.
 */
#include "records/follow_up.hpp"

#include "record_builders.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::bareSample;

// A capture starting at 1000 with one bare sample per given offset (seconds after the start).
DiagnosticCapture captureWithOffsets(const std::vector<double>& offsets, double length) {
    // Offsets may be negative or larger than the length, which lets a test place samples outside
    // the capture's window.
    DiagnosticCapture c{.startedAt = Date::fromReference(1000),
                        .endedAt = Date::fromReference(1000 + length)};
    // Samples keep the order given, so a test can supply them unsorted or with repeated
    // timestamps.
    for (double o : offsets)
        c.samples.push_back(bareSample(Date::fromReference(1000 + o)));
    return c;
}

// Undoes captureWithOffsets, whose start is fixed at 1000. The offsets in use are whole numbers,
// so they come back exactly and can be compared with ==.
std::vector<double> offsetsOf(const FollowUpBaseline& b) {
    std::vector<double> out;
    for (const auto& s : b.samples)
        out.push_back(s.timestamp.since(Date::fromReference(1000)));
    return out;
}

// The stored texts are part of the file format: changing one would leave existing files
// unreadable, since an unknown text is refused.
TEST(ReportedChoices, ListCasesInOrderAndStoreTheirDisplayTexts) {
    std::vector<std::string_view> symptoms, changes, outcomes;
    for (auto c : enumCases<ReportedSymptom>())
        symptoms.push_back(enumText(c));
    for (auto c : enumCases<ReportedChange>())
        changes.push_back(enumText(c));
    for (auto c : enumCases<ReportedOutcome>())
        outcomes.push_back(enumText(c));
    EXPECT_EQ(symptoms,
              (std::vector<std::string_view>{"Whole Mac felt slow", "Typing lag", "App switching lag",
                                             "Scrolling stalls", "Beachballs", "Loud fans"}));
    EXPECT_EQ(changes,
              (std::vector<std::string_view>{"No change \u2014 repeat the task", "Waited for background work",
                                             "Paused a workload myself", "Quit an app myself",
                                             "Let the Mac cool", "Another change"}));
    EXPECT_EQ(outcomes, (std::vector<std::string_view>{"Not assessed", "Felt better", "Felt the same",
                                                       "Felt worse", "Could not repeat the symptom"}));
    EXPECT_EQ(enumFromText<ReportedChange>("Quit an app myself"), ReportedChange::quit);
    // The enumerator's own name is not a stored text and does not read back.
    EXPECT_EQ(enumFromText<ReportedChange>("quit"), std::nullopt);
}

// Files keep the stored texts above; what a person reads names this computer, not the Mac.
TEST(ReportedChoices, DisplayTextsAreTrueOnLinux) {
    std::vector<std::string_view> symptoms, changes;
    for (auto c : enumCases<ReportedSymptom>())
        symptoms.push_back(displayText(c));
    for (auto c : enumCases<ReportedChange>())
        changes.push_back(displayText(c));
    EXPECT_EQ(symptoms,
              (std::vector<std::string_view>{"Whole computer felt slow", "Typing lag", "App switching lag",
                                             "Scrolling stalls", "Spinning busy cursors", "Loud fans"}));
    EXPECT_EQ(changes,
              (std::vector<std::string_view>{"No change \u2014 repeat the task", "Waited for background work",
                                             "Paused a workload myself", "Quit an app myself",
                                             "Let the computer cool", "Another change"}));
    // No outcome text mentions the computer, so the stored and displayed forms are the same.
    for (auto c : enumCases<ReportedOutcome>())
        EXPECT_EQ(displayText(c), enumText(c));
    // This takes the stored text rather than an enumerator, because a marker's symptom is free
    // text. Known texts are translated and anything else passes through unchanged.
    EXPECT_EQ(displaySymptomText("Whole Mac felt slow"), "Whole computer felt slow");
    EXPECT_EQ(displaySymptomText("Typing lag"), "Typing lag");
    EXPECT_EQ(displaySymptomText("My own words"), "My own words");
    // Coding is untouched: the stored text still reads back.
    EXPECT_EQ(json::decode<ReportedSymptom>(json::encode(ReportedSymptom::wholeMac)),
              ReportedSymptom::wholeMac);
    // The display text for this choice says "computer", so writing that one by mistake would show
    // here.
    EXPECT_EQ(json::encode(ReportedChange::cooled), Json("Let the Mac cool"));
}

// For n samples, the kept indices match i * (n - 1) / 63 rounded down, for i from 0 to 63. This
// always includes index 0 and index n - 1.
TEST(FollowUpBaseline, ThinsLongCapturesEvenlyKeepingFirstAndLast) {
    std::vector<double> offsets;
    for (int i = 0; i < 200; ++i)
        offsets.push_back(i);
    const auto b = FollowUpBaseline(captureWithOffsets(offsets, 300));
    const auto kept = offsetsOf(b);
    ASSERT_EQ(kept.size(), 64u);
    // With 200 samples the step is 199 / 63, about 3.16. Slot 6 gives 18.95 and keeps 18, slot 7
    // gives 22.1 and keeps 22; rounding to the nearest would give 19 at slot 6.
    const std::vector<double> head{0, 3, 6, 9, 12, 15, 18, 22, 25};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), kept.begin()));
    EXPECT_EQ(kept[61], 192);
    EXPECT_EQ(kept[62], 195);
    EXPECT_EQ(kept[63], 199);

    // One sample over the limit. Slot 62 gives 62.98 and keeps 62, slot 63 gives 64, so 63 is the
    // one left out.
    offsets.resize(65);
    const auto kept65 = offsetsOf(FollowUpBaseline(captureWithOffsets(offsets, 300)));
    ASSERT_EQ(kept65.size(), 64u);
    EXPECT_EQ(std::find(kept65.begin(), kept65.end(), 63), kept65.end());
    EXPECT_EQ(kept65.back(), 64);

    // Exactly at the limit, nothing is removed.
    offsets.resize(64);
    EXPECT_EQ(offsetsOf(FollowUpBaseline(captureWithOffsets(offsets, 300))), offsets);
}

TEST(FollowUpBaseline, KeepsTheFirstSampleOfEachTimestampSortedBeforeTheLimit) {
    // 70 samples, but only 64 distinct timestamps, given out of order.
    std::vector<double> offsets;
    // Counting down puts offset 0 at index 63. The next loop adds a second sample at 0, at index
    // 64, along with repeats of 10 to 50.
    for (int i = 63; i >= 0; --i)
        offsets.push_back(i);
    for (int i = 0; i < 6; ++i)
        offsets.push_back(i * 10);
    auto capture = captureWithOffsets(offsets, 100);
    capture.samples[63].usedCPUCores = 1.5; // the first sample at offset 0 (in capture order)
    // Duplicates must go before the limit applies. Thinning all 70 samples first would remove some
    // timestamps that have no duplicate.
    const auto b = FollowUpBaseline(capture);
    std::vector<double> expected;
    for (int i = 0; i < 64; ++i)
        expected.push_back(i);
    EXPECT_EQ(offsetsOf(b), expected);
    // The reading of 1.5 shows which of the two samples at offset 0 survived. Sorting must not
    // swap samples with equal timestamps before the later one is dropped.
    EXPECT_EQ(b.samples.front().usedCPUCores, 1.5);
}

// Both ends of the window are inclusive. Offsets -1 and 41 lie outside the capture, and the marker
// at 20 also removes 0 and 10 but keeps the sample at 20 itself.
TEST(FollowUpBaseline, StartsAtALaterMarkerAndKeepsOnlyTheWindow) {
    auto capture = captureWithOffsets({-1, 0, 10, 20, 30, 40, 41}, 40);
    capture.isFixture = true;
    capture.marker = IncidentMarker(Date::fromReference(1020), "Typing lag", std::nullopt);
    const auto b = FollowUpBaseline(capture);
    EXPECT_EQ(b.startedAt, Date::fromReference(1020));
    EXPECT_EQ(b.endedAt, Date::fromReference(1040));
    EXPECT_TRUE(b.isFixture);
    EXPECT_EQ(offsetsOf(b), (std::vector<double>{20, 30, 40}));

    // A marker before the capture began does not widen the window: the later of 900 and 1000 is
    // the start, so the sample at -1 stays out.
    capture.marker = IncidentMarker(Date::fromReference(900), "Typing lag", std::nullopt);
    const auto early = FollowUpBaseline(capture);
    EXPECT_EQ(early.startedAt, Date::fromReference(1000));
    EXPECT_EQ(offsetsOf(early), (std::vector<double>{0, 10, 20, 30, 40}));
}

TEST(FollowUpBaseline, AsACaptureHasNoMarkerFollowUpOrScope) {
    auto capture = captureWithOffsets({0, 5}, 10);
    // The marker sits exactly at the start, so it does not shorten the window and the samples can
    // be compared whole.
    capture.marker = IncidentMarker(Date::fromReference(1000), "Beachballs", std::nullopt);
    capture.processScope = DiagnosticProcessScope{.statement = "s"};
    capture.followUp = FollowUpEvidence(FollowUpBaseline(captureWithOffsets({1}, 2)), "t",
                                        ReportedChange::other, "", true, ReportedOutcome::same);
    const auto back = FollowUpBaseline(capture).capture();
    EXPECT_FALSE(back.marker);
    EXPECT_FALSE(back.followUp);
    EXPECT_FALSE(back.processScope);
    EXPECT_EQ(back.samples, capture.samples);
    EXPECT_EQ(back.startedAt, capture.startedAt);
    EXPECT_EQ(back.endedAt, capture.endedAt);
}

// Control characters are removed, not replaced by spaces, so the words run together and a detail
// made only of line breaks becomes empty.
TEST(FollowUpEvidence, CleansTextsAndReportingChangesOnlyTheOutcome) {
    const FollowUpBaseline baseline(captureWithOffsets({0, 1, 2}, 3));
    const FollowUpEvidence e(baseline, "Open\tthe\nproject", ReportedChange::waited, "\r\n", true,
                             ReportedOutcome::notAssessed);
    EXPECT_EQ(e.task, "Opentheproject");
    EXPECT_EQ(e.changeDetail, "");
    // Returns a new record; the comparisons below confirm that the other fields were carried over.
    const auto reported = e.reporting(ReportedOutcome::better);
    EXPECT_EQ(reported.outcome, ReportedOutcome::better);
    EXPECT_EQ(reported.baseline, e.baseline);
    EXPECT_EQ(reported.task, e.task);
    EXPECT_EQ(reported.change, e.change);
    EXPECT_EQ(reported.changeDetail, e.changeDetail);
    EXPECT_EQ(reported.sameTaskConfirmed, e.sameTaskConfirmed);
}

TEST(FollowUpEvidence, RoundTripsAndRefusesAnUnknownChangeText) {
    auto capture = captureWithOffsets({0, 1}, 2);
    // A full sample makes the round trip cover nested records inside the baseline too.
    capture.samples[1] = test::fullSample(capture.samples[1].timestamp);
    const FollowUpEvidence e(FollowUpBaseline(capture), "Compile", ReportedChange::none, "détail/x", false,
                             ReportedOutcome::notReproduced);
    const auto text = json::write(e.toJson());
    EXPECT_NE(text.find(R"("change":"No change — repeat the task")"), std::string::npos);
    EXPECT_NE(text.find(R"("changeDetail":"détail\/x")"), std::string::npos);
    EXPECT_EQ(json::decode<FollowUpEvidence>(json::parse(text)), e);

    auto doc = e.toJson();
    // A plain hyphen takes the place of the long dash, so a text that looks almost the same is
    // still refused.
    doc["change"] = "No change - repeat the task";
    try {
        json::decode<FollowUpEvidence>(doc);
        ADD_FAILURE() << "an unknown change text was accepted";
    } catch (const JsonDecodeError& err) {
        // Decoding starts at the evidence itself, so the path has no "followUp." in front.
        EXPECT_EQ(err.path(), "change");
    }
}

// The limit and the removal of duplicates belong to building a baseline from a capture. All 100
// samples share one timestamp, so applying either step on reading would change the count.
TEST(FollowUpBaseline, ReadingDoesNotLimitTheSamples) {
    std::vector<SystemSample> many(100, bareSample(Date::fromReference(3)));
    const FollowUpBaseline b(Date::fromReference(0), Date::fromReference(9), many, false);
    EXPECT_EQ(json::decode<FollowUpBaseline>(json::parse(json::write(b.toJson()))).samples.size(), 100u);
}

} // namespace
} // namespace pv
