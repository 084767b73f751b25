/*
 * Gives stored choices the wording a person sees, condenses an earlier capture into a small
 * baseline and codes follow-ups as JSON. A baseline made from a capture is cut to the run's
 * window, sorted, freed of repeated timestamps and thinned, in that order, and then travels inside
 * a FollowUpEvidence. Reading from JSON goes past both the condensing and the text cleaning, so
 * stored values come back as they were written. FollowUpBaseline::capture turns a baseline back
 * into a capture for code that works on captures.
 */
#include "records/follow_up.hpp"

#include "records/diagnostic_capture.hpp"

#include <algorithm>
#include <cstdint>

namespace pv {

namespace {

// Stored texts that would say something false on Linux, and what is shown instead.
constexpr std::array<std::pair<ReportedSymptom, std::string_view>, 2> symptomWordings{{
    {ReportedSymptom::wholeMac, "Whole computer felt slow"},
    {ReportedSymptom::beachball, "Spinning busy cursors"},
}};
constexpr std::array<std::pair<ReportedChange, std::string_view>, 1> changeWordings{{
    {ReportedChange::cooled, "Let the computer cool"},
}};

// Looks for a replacement wording first and falls back to the stored text, so the tables list only
// the cases whose wording differs. ReportedSymptom::typing has no entry and shows "Typing lag".
template <class E, std::size_t N>
std::string_view shown(E value, const std::array<std::pair<E, std::string_view>, N>& wordings) {
    for (const auto& [c, text] : wordings)
        if (c == value) return text;
    return enumText(value);
}

} // namespace

std::string_view displayText(ReportedSymptom symptom) {
    return shown(symptom, symptomWordings);
}

std::string_view displayText(ReportedChange change) {
    return shown(change, changeWordings);
}

std::string_view displayText(ReportedOutcome outcome) {
    return enumText(outcome);
}

// "Beachballs" gives "Spinning busy cursors". A text that names no symptom comes back as the same
// view, so the result then lives only as long as the caller's characters.
std::string_view displaySymptomText(std::string_view stored) {
    const auto symptom = enumFromText<ReportedSymptom>(stored);
    return symptom ? displayText(*symptom) : stored;
}

// Takes the values as given, without sorting, dropping or thinning; fromJson needs this to return
// a stored baseline unchanged.
FollowUpBaseline::FollowUpBaseline(Date startedAt, Date endedAt, std::vector<SystemSample> samples,
                                   bool isFixture)
    : startedAt(startedAt), endedAt(endedAt), samples(std::move(samples)), isFixture(isFixture) {}

// In the body startedAt is the member just set from runStart, not the capture's own start, which
// is how samples buffered before the mark are left out.
FollowUpBaseline::FollowUpBaseline(const DiagnosticCapture& capture)
    : startedAt(capture.runStart()), endedAt(capture.endedAt), isFixture(capture.isFixture) {

    // Pointers spare a copy of samples that are dropped later. They point into the capture's
    // samples, so the real copies are made before the constructor returns.
    std::vector<const SystemSample*> kept;
    // Both ends of the window are inclusive, so a sample taken exactly at the mark or at the end
    // is kept.
    for (const auto& sample : capture.samples)
        if (sample.timestamp >= startedAt && sample.timestamp <= endedAt) kept.push_back(&sample);
    // A stable sort keeps the capture's order among equal timestamps, so the first of each survives.
    std::stable_sort(kept.begin(), kept.end(), [](const SystemSample* a, const SystemSample* b) {
        return a->timestamp < b->timestamp;
    });
    // std::unique compares neighbours only, so the sort has to come first: timestamps 5, 3, 5
    // become 3, 5, 5 and then 3, 5.
    kept.erase(std::unique(
                   kept.begin(), kept.end(),
                   [](const SystemSample* a, const SystemSample* b) { return a->timestamp == b->timestamp; }),
               kept.end());

    const std::size_t n = kept.size();
    // An empty window also returns here with no samples, so n - 1 below never wraps round.
    if (n <= maximumSamples) {
        samples.reserve(n);
        for (const auto* sample : kept)
            samples.push_back(*sample);
        return;
    }
    // Thin evenly: index i * (n - 1) / 63, which always keeps the first and the last sample.
    samples.reserve(maximumSamples);
    // With n = 127, last is 126 and steps is 63, so every second sample is taken: 0, 2, 4 up to
    // 126. With n = 65 only index 63 is skipped. Here last is greater than steps, so no index
    // comes up twice. Multiplying before dividing keeps the picks spread out; dividing first would
    // round the step down and miss the end.
    const std::uint64_t last = n - 1, steps = maximumSamples - 1;
    for (std::uint64_t i = 0; i < maximumSamples; ++i)
        samples.push_back(*kept[static_cast<std::size_t>(i * last / steps)]);
}

// Without a marker the result's runStart is startedAt again, so a baseline made from it covers the
// same window.
DiagnosticCapture FollowUpBaseline::capture() const {
    return DiagnosticCapture{
        .startedAt = startedAt,
        .endedAt = endedAt,
        .samples = samples,
        .isFixture = isFixture,
        .marker = std::nullopt,
        .followUp = std::nullopt,
        .processScope = std::nullopt,
    };
}

Json FollowUpBaseline::toJson() const {
    Json j = Json::object();
    json::put(j, "startedAt", startedAt);
    json::put(j, "endedAt", endedAt);
    json::put(j, "samples", samples);
    json::put(j, "isFixture", isFixture);
    return j;
}

FollowUpBaseline FollowUpBaseline::fromJson(const Json& j) {
    return FollowUpBaseline(json::require<Date>(j, "startedAt"), json::require<Date>(j, "endedAt"),
                            json::require<std::vector<SystemSample>>(j, "samples"),
                            json::require<bool>(j, "isFixture"));
}

// Both texts pass the cleaner that foreground names use, so each loses its line breaks and control
// characters and holds at most 120 characters.
FollowUpEvidence::FollowUpEvidence(FollowUpBaseline baseline, std::string_view task, ReportedChange change,
                                   std::string_view changeDetail, bool sameTaskConfirmed,
                                   ReportedOutcome outcome)
    : baseline(std::move(baseline)), task(ForegroundEvidence::clean(task)), change(change),
      changeDetail(ForegroundEvidence::clean(changeDetail)), sameTaskConfirmed(sameTaskConfirmed),
      outcome(outcome) {}

// Texts read by fromJson were not cleaned on reading, so they can change here: a stored task with
// a line feed in it loses it in the copy.
FollowUpEvidence FollowUpEvidence::reporting(ReportedOutcome newOutcome) const {
    return FollowUpEvidence(baseline, task, change, changeDetail, sameTaskConfirmed, newOutcome);
}

Json FollowUpEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "baseline", baseline);
    json::put(j, "task", task);
    json::put(j, "change", change);
    json::put(j, "changeDetail", changeDetail);
    json::put(j, "sameTaskConfirmed", sameTaskConfirmed);
    json::put(j, "outcome", outcome);
    return j;
}

FollowUpEvidence FollowUpEvidence::fromJson(const Json& j) {
    // Stored texts are kept as they are; they were cleaned when the evidence was made.
    FollowUpEvidence e;
    // The fields are assigned one by one because the constructor that takes arguments would clean
    // the two texts.
    e.baseline = json::require<FollowUpBaseline>(j, "baseline");
    e.task = json::require<std::string>(j, "task");
    e.change = json::require<ReportedChange>(j, "change");
    e.changeDetail = json::require<std::string>(j, "changeDetail");
    e.sameTaskConfirmed = json::require<bool>(j, "sameTaskConfirmed");
    e.outcome = json::require<ReportedOutcome>(j, "outcome");
    return e;
}

} // namespace pv
