// The before/after comparisons of two fan checks: the earlier leading workload and system CPU, and the
// average speed of each fan. Neither claims that a change was caused by what the user did in between.

#include "investigations/capture_samples.hpp"
#include "investigations/fan_investigation.hpp"
#include "common/text_order.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace pv {
namespace {

// One text answers four causes: lengths too far apart, no CPU trend on either side, no contributor
// in the earlier recording, or no workload records there.
constexpr std::string_view workloadRefusal =
    "Workload comparison needs equally long, continuous recordings with app attribution.";
// The ten seconds named here repeat minimumFanCheckSeconds, so the two have to change together.
constexpr std::string_view fanRefusal =
    "Fan RPM comparison needs equally long recordings of at least ten seconds.";
// Returned when neither recording yields a usable average for any fan. The 80% in the text repeats
// minimumRPMCoverage.
constexpr std::string_view fanUnavailable =
    "Comparable fan RPM is unavailable; continuous readings must cover at least 80% of each recording.";
constexpr std::string_view fanClosing =
    " Matching driver labels only. Fan noise, control ownership and the cause of any change remain unproven.";
constexpr std::string_view declineVerdict =
    "The workload and system CPU declined together, supporting its contribution to CPU load.";
constexpr std::string_view unconfirmedVerdict =
    "This pair does not confirm that reducing this workload reduced system load.";
constexpr std::string_view fanMeasuredSentence =
    "Compare measured RPM separately; fan noise and causality remain unproven.";
constexpr std::string_view fanUnmeasuredSentence = "Fan improvement remains unmeasured.";

// Durations of two comparable checks may differ by at most this many seconds.
constexpr double durationTolerance = 2;
// A change of more than this many cores counts as a rise or fall.
constexpr double changeCores = 0.2;
// The earlier fan check must last at least this long.
constexpr double minimumFanCheckSeconds = 10;
// Fan speeds outside this range are not readings.
constexpr double maximumRPM = 30000;
// A fan's readings must be no further apart than this, cover this share of the recording, and come from
// at least 4 of every 5 samples.
constexpr double maximumRPMGapSeconds = 15;
// This share applies to the time spanned. The share of samples is written out separately in
// fanAverages as points * 5 against sampleCount * 4, so a new limit has to be entered in both
// places.
constexpr double minimumRPMCoverage = 0.8;

struct TextOrder {
    bool operator()(const std::string& a, const std::string& b) const { return textOrderLess(a, b); }
};

// The recording's length clamped at 0, with a length that is not a number counting as 0.
double flooredDuration(const DiagnosticCapture& capture) {
    // The NaN test has to come first: std::max(d, 0.0) returns its first argument when the
    // comparison fails, so it would pass NaN on.
    const double d = capture.endedAt.since(capture.startedAt);
    return std::isnan(d) ? 0 : std::max(d, 0.0);
}

// Lengths of 60 and 62 seconds are comparable, 60 and 62.5 are not. Two infinite lengths also
// fail, because their difference is NaN.
bool comparableDurations(const DiagnosticCapture& before, const DiagnosticCapture& after) {
    return std::abs(flooredDuration(before) - flooredDuration(after)) <= durationTolerance;
}

std::string thermalText(ThermalCondition condition) {
    return std::string(enumText(condition));
}

// Fan name -> time-weighted average RPM, for each fan read steadily enough through the recording.
std::map<std::string, double> fanAverages(const DiagnosticCapture& capture) {
    const std::vector<const SystemSample*> samples = samplesInRecording(capture, TimestampCheck::none);
    // Gives a pointer to the sample's own list, so nothing is copied, and null as soon as one link
    // of the chain is absent.
    const auto fansOf = [](const SystemSample* sample) -> const std::vector<FanEvidence>* {
        if (!sample->incident || !sample->incident->hardware || !sample->incident->hardware->fans)
            return nullptr;
        return &*sample->incident->hardware->fans;
    };

    // Names are gathered from all the selected samples first, since a fan may be missing from some
    // of them.
    std::set<std::string> names;
    for (const SystemSample* sample : samples)
        if (const auto* fans = fansOf(sample))
            for (const FanEvidence& fan : *fans)
                names.insert(fan.name);

    const double duration = flooredDuration(capture);
    // Counts samples without fan data too, so missing readings lower a fan's share instead of
    // going unnoticed.
    const auto sampleCount = static_cast<std::int64_t>(samples.size());
    std::map<std::string, double> averages;
    struct Point {
        double time;
        double rpm;
    };
    for (const std::string& name : names) {
        std::vector<Point> series;
        for (const SystemSample* sample : samples) {
            const auto* fans = fansOf(sample);
            if (fans == nullptr) continue;
            // Only the first fan of that name in a sample is read, even when it has no usable speed.
            const auto fan = std::find_if(fans->begin(), fans->end(),
                                          [&](const FanEvidence& f) { return f.name == name; });
            // A skipped reading leaves a hole that the count and gap tests below measure. Zero is
            // kept as a real speed.
            if (fan == fans->end() || !fan->rpm) continue;
            const double rpm = *fan->rpm;
            if (std::isfinite(rpm) && rpm >= 0 && rpm <= maximumRPM)
                series.push_back({sample->timestamp.secondsSinceReference, rpm});
        }
        const auto points = static_cast<std::int64_t>(series.size());
        // Whole-number form of the four-in-five rule: with 10 samples, 8 points give 40 against 40
        // and pass, while 7 give 35 and fail. Two points are too few however short the recording.
        if (points < 3 || points * 5 < sampleCount * 4) continue;
        const double span = series.back().time - series.front().time;
        // The negated comparisons also reject a span that is NaN. The second one protects the
        // division below: with a duration of 0, a span of 0 would pass the first. A 60-second
        // recording needs a span of at least 48 seconds.
        if (!(span >= minimumRPMCoverage * duration) || !(span > 0)) continue;
        bool continuous = true;
        double weighted = 0;
        for (std::size_t i = 1; i < series.size(); ++i) {
            const double gap = series[i].time - series[i - 1].time;
            // A gap of exactly 15 seconds is still accepted; a single longer one drops the fan
            // altogether.
            if (gap > maximumRPMGapSeconds) continuous = false;
            // Each interval adds its mean speed times its length, so closely spaced readings don't
            // outweigh sparse ones. Readings of 1000, 2000 and 2000 RPM at 0, 10 and 12 seconds
            // give 15000 + 4000 = 19000, and 19000 / 12 is about 1583, where a plain mean would
            // give 1667. This relies on the samples being in time order.
            weighted += (series[i - 1].rpm + series[i].rpm) * 0.5 * gap;
        }
        if (continuous) averages.emplace(name, weighted / span);
    }
    return averages;
}

} // namespace

std::string FanInvestigation::compareWorkload(const DiagnosticCapture& before,
                                              const DiagnosticCapture& after) {
    const FanInvestigation b = analyze(before);
    const FanInvestigation a = analyze(after);
    // Contributors can also come from process rows alone, so a filled list doesn't prove that
    // workloads were recorded. This looks at all samples of the earlier capture, not just the
    // selected ones.
    const bool earlierHasWorkloads =
        std::any_of(before.samples.begin(), before.samples.end(),
                    [](const SystemSample& s) { return s.workloads.has_value(); });
    // This return must stay ahead of contributors.front(), which is undefined on an empty list.
    if (!comparableDurations(before, after) || b.cpuTrend == CPUTrend::unavailable ||
        a.cpuTrend == CPUTrend::unavailable || b.contributors.empty() || !earlierHasWorkloads)
        return std::string(workloadRefusal);

    const Contributor& leader = b.contributors.front();
    // Matched by id, because the display name is taken from the last record tallied and may differ
    // between recordings.
    const auto match = std::find_if(a.contributors.begin(), a.contributors.end(),
                                    [&](const Contributor& c) { return c.id == leader.id; });
    // The list holds at most 32 entries, so a missing id can also mean that the workload ranked
    // lower, hence the cautious wording.
    if (match == a.contributors.end())
        return fmt::format(
            "{} is absent from the saved top contributors. It may have exited, become quieter or "
            "become unreadable; this does not prove it stopped.",
            leader.name);

    // Changes are later minus earlier, so a drop is negative.
    const double systemChange = a.averageCPUCores.value_or(0) - b.averageCPUCores.value_or(0);
    const double workloadChange = match->recordedAverageCores - leader.recordedAverageCores;
    // Going from 3.10 to 2.80 cores is a change of -0.30 and reads "fell"; 3.10 to 2.95 reads "was
    // similar".
    const char* systemWord = systemChange < -changeCores  ? "fell"
                             : systemChange > changeCores ? "rose"
                                                          : "was similar";
    // Both must drop by more than 0.2 cores. A system drop of 0.5 with a workload drop of 0.1
    // stays unconfirmed, since something else may account for it.
    const std::string_view verdict =
        systemChange < -changeCores && workloadChange < -changeCores ? declineVerdict : unconfirmedVerdict;
    // One sample with a fan speed in each recording is enough here, a much weaker test than the
    // one fanAverages applies.
    const auto anyFanRPM = [](const DiagnosticCapture& c) {
        return std::any_of(c.samples.begin(), c.samples.end(),
                           [](const SystemSample& s) { return hasFanRPM(s); });
    };
    const std::string_view fanSentence =
        anyFanRPM(before) && anyFanRPM(after) ? fanMeasuredSentence : fanUnmeasuredSentence;

    return fmt::format("{}: {:.2f} → {:.2f} cores. System CPU {}; peak thermal state {} → {}. {} {}",
                       leader.name, leader.recordedAverageCores, match->recordedAverageCores, systemWord,
                       thermalText(b.peakThermal), thermalText(a.peakThermal), verdict, fanSentence);
}

std::string FanInvestigation::compareFanSpeeds(const DiagnosticCapture& before,
                                               const DiagnosticCapture& after) {
    // The raw lengths are tested because flooredDuration would turn NaN into 0. Only the earlier
    // one has a minimum; the tolerance then lets the later one be as short as 8 seconds.
    const double earlier = before.endedAt.since(before.startedAt);
    const double later = after.endedAt.since(after.startedAt);
    if (!std::isfinite(earlier) || earlier < minimumFanCheckSeconds || !std::isfinite(later) ||
        !comparableDurations(before, after))
        return std::string(fanRefusal);

    const std::map<std::string, double> beforeAverages = fanAverages(before);
    const std::map<std::string, double> afterAverages = fanAverages(after);
    // The union of both sides, so a fan averaged in just one recording still gets a sentence
    // saying so. The set also fixes the order of the sentences.
    std::set<std::string, TextOrder> names;
    for (const auto& [name, average] : beforeAverages)
        names.insert(name);
    for (const auto& [name, average] : afterAverages)
        names.insert(name);
    if (names.empty()) return std::string(fanUnavailable);

    std::string result;
    for (const std::string& name : names) {
        if (!result.empty()) result += ' ';
        const auto b = beforeAverages.find(name);
        const auto a = afterAverages.find(name);
        if (b != beforeAverages.end() && a != afterAverages.end())
            result += fmt::format("{}: average {:.0f} → {:.0f} RPM.", name, b->second, a->second);
        else
            result += name + ": comparable RPM unavailable in one recording.";
    }
    return result + std::string(fanClosing);
}

} // namespace pv
