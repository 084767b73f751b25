/*
 * Compares how quickly an app answered probes before and after a change, using the 95th percentile
 * of reply times. Both captures are summarised in the same way, then pass two gates: the
 * recordings must match, and every probe must have been answered. A failure at either gate gives
 * an inconclusive result with its own explanation. Only then is the difference weighed against a
 * tolerance taken from the earlier capture.
 */
#include "diagnosis/follow_up_comparison.hpp"

#include "common/display_format.hpp"
#include "records/responsiveness_summary.hpp"

#include <algorithm>
#include <set>

namespace pv {
namespace {

constexpr double shortestRecording = 3;
// The longer recording may be at most a quarter longer than the shorter: 60 s against 75 s passes,
// 60 s against 76 s does not.
constexpr double longestLengthRatio = 1.25;
constexpr std::int64_t fewestProbes = 5;
// Enough probes bunched together are not sufficient: in a 60 s recording they must span at least
// 45 s.
constexpr double probeCoverage = 0.75;
constexpr double toleranceFloorMilliseconds = 20;
constexpr double toleranceFraction = 0.3;

// Samples without a power reading add nothing, so the set is empty when none has one and holds two
// values when the mode changed during the capture.
std::set<bool> powerModes(const std::vector<SystemSample>& samples) {
    std::set<bool> modes;
    for (const SystemSample& s : samples)
        if (s.power) modes.insert(s.power->lowPowerMode);
    return modes;
}

// Exactly one value on each side, the same one.
template <class Set> bool singleAndEqual(const Set& before, const Set& after) {
    // The size check matters because two empty sets are equal too, yet show no match; two sets
    // with the same mixed values are also refused.
    return before.size() == 1 && before == after;
}

DiagnosticComparison result(ComparisonOutcome outcome, std::string title, std::string detail) {
    return DiagnosticComparison{outcome, std::move(title), std::move(detail), std::nullopt, std::nullopt};
}

} // namespace

DiagnosticComparison compareResponsiveness(const FollowUpEvidence& evidence, const DiagnosticCapture& after) {
    const DiagnosticCapture before = evidence.baseline.capture();
    const ResponsivenessSummary b = ResponsivenessSummary::analyze(before);
    const ResponsivenessSummary a = ResponsivenessSummary::analyze(after);
    const double beforeLength = before.duration();
    const double afterLength = after.duration();

    // One failed condition is enough to refuse the comparison, whichever side it is on. Fixture
    // captures compare only with other fixtures.
    const bool comparable =
        evidence.sameTaskConfirmed && !evidence.task.empty() && beforeLength >= shortestRecording &&
        afterLength >= shortestRecording &&
        std::max(beforeLength, afterLength) <= longestLengthRatio * std::min(beforeLength, afterLength) &&
        before.isFixture == after.isFixture &&
        singleAndEqual(powerModes(before.samples), powerModes(after.samples)) &&
        singleAndEqual(b.bundleIDs, a.bundleIDs) && singleAndEqual(b.versions, a.versions) &&
        singleAndEqual(b.timeouts, a.timeouts) && b.probeCount >= fewestProbes &&
        a.probeCount >= fewestProbes && b.unavailableProbeCount == 0 && a.unavailableProbeCount == 0 &&
        b.probeSpan >= probeCoverage * beforeLength && a.probeSpan >= probeCoverage * afterLength;
    if (!comparable)
        return result(
            ComparisonOutcome::inconclusive, "Responsiveness comparison needs matching evidence.",
            "Repeat the same task and app/version for the same duration and power mode, with at least five "
            "enabled app probes (read-only accessibility questions to the app, with the desktop's accessibility "
            "support on) in each capture. Resource load and PulseVorix's own dispatch delay cannot "
            "stand in for the other app's response.");

    // Also true when the percentile is absent, which is what makes reading both optionals further
    // down valid.
    const auto incomplete = [](const ResponsivenessSummary& s) {
        return s.noReplyCount > 0 || s.replyCount != s.probeCount || !s.p95Milliseconds;
    };
    if (incomplete(b) || incomplete(a))
        return result(
            ComparisonOutcome::inconclusive, "Some app requests did not reply.",
            "Before: " + std::to_string(b.noReplyCount) + "/" + std::to_string(b.probeCount) +
                "; after: " + std::to_string(a.noReplyCount) + "/" + std::to_string(a.probeCount) +
                ". Missing replies are censored evidence, not zero-latency measurements or proof of a hang. "
                "Repeat the task or import the app's stacks.");

    const double p95Before = *b.p95Milliseconds, p95After = *a.p95Milliseconds;
    const double change = p95After - p95Before;
    // The floor governs quick replies and the fraction slow ones: a p95 of 50 ms gives max(20, 15)
    // = 20 ms, while 200 ms gives 60 ms.
    const double tolerance = std::max(toleranceFloorMilliseconds, toleranceFraction * p95Before);
    const std::string detail =
        "Reply p95 " + display::fixed(p95Before, 1) + " → " + display::fixed(p95After, 1) +
        " ms. This measures a read-only accessibility request. It does not measure pixels, "
        "typing or scrolling latency, or prove that the declared change caused the "
        "difference.";
    // Negative change means faster replies. Both limits are inclusive: from 50 ms, 30 ms counts as
    // improved and 70 ms as worsened, while anything between is unchanged.
    if (change <= -tolerance)
        return result(ComparisonOutcome::improved, "The app service replied faster.", detail);
    if (change >= tolerance)
        return result(ComparisonOutcome::worsened, "The app service replied more slowly.", detail);
    return result(ComparisonOutcome::unchanged, "App service response was broadly unchanged.", detail);
}

} // namespace pv
