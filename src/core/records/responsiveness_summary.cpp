/*
 * Condenses the responsiveness evidence of one capture into counts, peaks, a reply p95 and a
 * sentence of text. `analyze` first picks the samples inside the capture window, then the distinct
 * probes they carry, tallies the probes, and finally builds the text from those tallies. Probes
 * that were really sent and those that were not are counted apart, and the text takes one of three
 * forms depending on which kinds exist. Heartbeat and input-event figures come from the picked
 * samples, whether or not these hold a probe.
 */
#include "records/responsiveness_summary.hpp"

#include "common/display_format.hpp"
#include "common/saturating.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pv {
namespace {

constexpr std::string_view mixedTargetsLabel = "Multiple app services (mixed targets/versions)";
constexpr std::string_view probeOffText = "App response probe is off or was not recorded.";
constexpr std::string_view accessibilityOffText = "App response unavailable: the desktop's accessibility support is off.";
constexpr std::string_view serviceSilentText =
    "App response unavailable: the desktop's accessibility service did not answer.";
constexpr std::string_view targetChangedText =
    "App response unavailable: the target changed or does not support this request.";
constexpr std::string_view unsupportedText = "App response unavailable: {} does not support this request.";
// The attempts that were not sent, counted, then how many for each reason.
constexpr std::string_view notSentText = " {} not sent: {}.";
constexpr std::string_view unknownVersion = "unknown";
constexpr std::string_view unavailableValue = "unavailable";

bool isEnabled(AppResponseProbe::Status status) {
    return status == AppResponseProbe::Status::replied || status == AppResponseProbe::Status::didNotReply;
}

// An empty value leaves the peak alone, so the peak stays empty until a first measurement arrives
// rather than starting at 0.
void raisePeak(std::optional<double>& peak, const std::optional<double>& value) {
    if (!value) return;
    if (!peak || *value > *peak) peak = *value;
}

// The reason an unavailable probe was not sent, as the card counts it.
enum class NotSent { accessibilityOff, serviceSilent, unsupported, targetChanged, probeOff };
// Indexed by the numeric value of NotSent, so the order here must match the enum, and a new reason
// needs an entry in both.
constexpr std::array<std::string_view, 5> notSentReasons{
    "{} with accessibility support off", "{} with the accessibility service not answering",
    "{} unsupported by the app", "{} after the target changed", "{} with the probe off"};

// Meant for probes that `isEnabled` rejects; a sent probe would land in the default branch. The
// flag is tested before the status because a silent service is stored as `unsupported` and would
// otherwise be blamed on the app.
NotSent notSentReason(const AppResponseProbe& probe) {
    if (probe.serviceSilent) return NotSent::serviceSilent;
    switch (probe.status) {
    case AppResponseProbe::Status::permissionMissing: return NotSent::accessibilityOff;
    case AppResponseProbe::Status::unsupported: return NotSent::unsupported;
    case AppResponseProbe::Status::targetChanged: return NotSent::targetChanged;
    default: return NotSent::probeOff;
    }
}

std::string milliseconds(const std::optional<double>& value) {
    return value ? fmt::format("{:.1f} ms", *value) : std::string(unavailableValue);
}

// Dates are compared as stored numbers; 0 and -0 are one instant.
struct DateHash {
    std::size_t operator()(Date d) const { return std::hash<double>{}(d.secondsSinceReference); }
};

} // namespace

ResponsivenessSummary ResponsivenessSummary::analyze(const DiagnosticCapture& capture) {
    const Date start = capture.startedAt;
    const Date end = capture.endedAt;
    // Both ends count as inside the window.
    const auto inWindow = [&](Date d) { return start <= d && d <= end; };

    // Evidence of the window's samples, the first sample of each instant only.
    std::vector<const ResponsivenessEvidence*> records;
    {
        std::unordered_set<Date, DateHash> seen;
        for (const SystemSample& sample : capture.samples) {
            // The window test comes first, so outside timestamps are not remembered. A repeated
            // timestamp is dropped even when its first sample had no evidence and the repeat does.
            if (!inWindow(sample.timestamp) || !seen.insert(sample.timestamp).second) continue;
            // Points into `capture`, which outlives the call's use of it; nothing is copied.
            if (sample.responsiveness) records.push_back(&*sample.responsiveness);
        }
    }

    // Probes of the window, the first probe of each instant only.
    std::vector<const AppResponseProbe*> windowProbes;
    {
        std::unordered_set<Date, DateHash> seen;
        for (const ResponsivenessEvidence* record : records) {
            if (!record->appProbe) continue;
            const AppResponseProbe& probe = *record->appProbe;
            // The probe's own date is tested, as it can differ from that of the sample carrying
            // it. A probe repeated in several samples is counted once.
            if (!inWindow(probe.date) || !seen.insert(probe.date).second) continue;
            windowProbes.push_back(&probe);
        }
    }

    ResponsivenessSummary summary;
    std::vector<double> replies;
    std::set<std::string> targetKeys;
    const AppResponseProbe* lastEnabled = nullptr;
    std::optional<Date> earliest, latest;
    std::array<std::uint64_t, notSentReasons.size()> notSent{};
    for (const AppResponseProbe* probe : windowProbes) {
        if (!isEnabled(probe->status)) {
            ++summary.unavailableProbeCount;
            // The enum value is the slot in `notSent`, which is sized from the reasons table.
            ++notSent[static_cast<std::size_t>(notSentReason(*probe))];
            continue;
        }
        ++summary.probeCount;
        // Last in sample order, which need not be the latest date; its app name becomes the label
        // below.
        lastEnabled = probe;
        if (probe->status == AppResponseProbe::Status::didNotReply) ++summary.noReplyCount;
        // A reply without a usable time still raises `probeCount` but is left out of both
        // `replyCount` and `noReplyCount`, so these two may add up to less than the probes sent.
        if (probe->status == AppResponseProbe::Status::replied && probe->milliseconds &&
            std::isfinite(*probe->milliseconds) && *probe->milliseconds >= 0)
            replies.push_back(*probe->milliseconds);
        // Two versions of one app are two targets. The app name stands in for a missing bundle ID,
        // and a missing version reads `unknown`, as in `editor:unknown`.
        targetKeys.insert((probe->bundleID ? *probe->bundleID : probe->app) + ":" +
                          (probe->version ? *probe->version : std::string(unknownVersion)));
        if (probe->bundleID) summary.bundleIDs.insert(*probe->bundleID);
        if (probe->version) summary.versions.insert(*probe->version);
        summary.timeouts.insert(probe->timeoutMilliseconds);
        // Both ends are searched for, since the probes are not sorted by date. With a single probe
        // both are the same date.
        if (!earliest || probe->date < *earliest) earliest = probe->date;
        if (!latest || probe->date > *latest) latest = probe->date;
    }
    summary.replyCount = static_cast<std::int64_t>(replies.size());
    if (earliest && latest) summary.probeSpan = latest->since(*earliest);

    // Reply times of different targets are not comparable, so a mixed window gets no p95. Targets
    // that did not reply count here too.
    if (!replies.empty() && targetKeys.size() == 1) {
        std::sort(replies.begin(), replies.end());
        const auto n = static_cast<double>(replies.size());
        // Nearest-rank percentile, shifted to a zero-based index. 20 replies give ceil(19) - 1 =
        // 18, the second largest; 14 give ceil(13.3) - 1 = 13, the largest; 1 gives 0.
        const auto index = static_cast<std::size_t>(std::min(std::ceil(0.95 * n) - 1, n - 1));
        summary.p95Milliseconds = replies[index];
    }

    for (const ResponsivenessEvidence* record : records) {
        raisePeak(summary.monitorPeakMilliseconds, record->heartbeatMaximumMilliseconds);
        raisePeak(summary.localEventPeakMilliseconds, record->localEventMaximumMilliseconds);
        // Counts come from stored records and may be huge, so the sum saturates instead of
        // overflowing, which is undefined for signed integers.
        summary.monitorCount = saturatingAdd(summary.monitorCount, record->heartbeatCount);
        summary.eventCount = saturatingAdd(summary.eventCount, record->localEventCount);
    }

    std::string probeText;
    // One sent probe is enough for the reply sentence, even if later ones were not sent.
    if (lastEnabled != nullptr) {
        const std::string_view label = targetKeys.size() > 1 ? mixedTargetsLabel : lastEnabled->app;
        probeText =
            fmt::format("{}: {}/{} accessibility-service replies; {} did not reply. Reply p95 {}.", label,
                        summary.replyCount, summary.probeCount,
                        display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(summary.noReplyCount, 0)),
                                         "request", "requests"),
                        milliseconds(summary.p95Milliseconds));
        // Replies count the requests sent: the attempts that never left say so, with why, so "14/14" cannot
        // read as every attempt answered.
        if (summary.unavailableProbeCount > 0) {
            std::string reasons;
            for (std::size_t i = 0; i < notSent.size(); ++i) {
                // Reasons with no probes are skipped. Two probes with accessibility off and one
                // disabled give `2 with accessibility support off, 1 with the probe off`.
                if (notSent[i] == 0) continue;
                if (!reasons.empty()) reasons += ", ";
                // The format is picked by index at run time, so it needs `fmt::runtime` to pass
                // fmt's compile-time format check.
                reasons += fmt::format(fmt::runtime(notSentReasons[i]), notSent[i]);
            }
            probeText += fmt::format(
                fmt::runtime(notSentText),
                display::counted(static_cast<std::uint64_t>(summary.unavailableProbeCount), "request", "requests"),
                reasons);
        }
    } else if (windowProbes.empty()) {
        probeText = probeOffText;
    } else {
        // No probe here was sent, so the last one alone supplies the explanation and earlier
        // reasons are not mentioned. The list is not empty, as the branch above handled that.
        const AppResponseProbe& last = *windowProbes.back();
        switch (notSentReason(last)) {
        case NotSent::accessibilityOff:
            probeText = accessibilityOffText;
            break;
        case NotSent::serviceSilent:
            probeText = serviceSilentText;
            break;
        case NotSent::probeOff:
            probeText = probeOffText;
            break;
        case NotSent::unsupported:
            probeText = fmt::format(fmt::runtime(unsupportedText), last.app);
            break;
        case NotSent::targetChanged:
            probeText = targetChangedText;
            break;
        }
    }

    // Appended in all three cases. A missing peak prints as `unavailable`, and the counts are
    // raised to at least 0 before the cast because a negative one would wrap to an enormous
    // unsigned number.
    summary.details =
        probeText +
        fmt::format(" PulseVorix main-thread peak {} across {}; local input dispatch peak {} across {}. Input "
                    "contents are never collected.",
                    milliseconds(summary.monitorPeakMilliseconds),
                    display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(summary.monitorCount, 0)),
                                     "heartbeat", "heartbeats"),
                    milliseconds(summary.localEventPeakMilliseconds),
                    display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(summary.eventCount, 0)),
                                     "event", "events"));
    return summary;
}

} // namespace pv
