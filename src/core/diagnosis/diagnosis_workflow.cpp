/*
 * The rules of the diagnosis workflow: how long a recording lasts, when a follow-up may start,
 * which reports stay in the recent list, and what the menu says. The functions hold no state of
 * their own; they work on the values handed to them. Recent lists are matched by run through
 * recentIndex and cut at the same maximum whether a report is inserted or two lists are merged.
 */
#include "diagnosis/diagnosis_workflow.hpp"

#include "common/date_text.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pv {

double DiagnosisWorkflow::seconds(CaptureLength length) {
    return length == CaptureLength::standard ? 120 : 15;
}

CaptureLength DiagnosisWorkflow::fanCheckLength(double reportDuration) {
    return reportDuration >= standardFanCheckFromSeconds ? CaptureLength::standard : CaptureLength::quick;
}

double DiagnosisWorkflow::recordingSeconds(CaptureLength selected, bool hasMarker,
                                           const std::optional<FollowUpEvidence>& followUp) {
    // A follow-up comes before a marker, and a marker before the selected length. It records as
    // long as its baseline did, held within the follow-up limits.
    if (followUp)
        return std::clamp(followUp->baseline.capture().duration(), followUpMinimumSeconds, followUpMaximumSeconds);
    if (hasMarker) return slowMomentSeconds;
    return seconds(selected);
}

bool DiagnosisWorkflow::followUpRequested(bool reportShown, bool recording, bool sameTaskConfirmed,
                                          std::string_view task) {
    // A task of nothing but white space counts as empty.
    return reportShown && !recording && sameTaskConfirmed && !text::trimmed(task).empty();
}

bool DiagnosisWorkflow::followUpBaselineUsable(const FollowUpBaseline& baseline) {
    return baseline.capture().duration() >= followUpMinimumSeconds &&
           baseline.samples.size() >= followUpMinimumSamples;
}

void DiagnosisWorkflow::insertRecent(std::vector<DiagnosticReport>& recent, DiagnosticReport report) {
    recent.insert(recent.begin(), std::move(report));
    // The newest report is at the front, so the cut drops the oldest insertions.
    if (recent.size() > maximumRecentReports) recent.erase(recent.begin() + maximumRecentReports, recent.end());
}

std::vector<DiagnosticReport> DiagnosisWorkflow::mergedRecent(std::vector<DiagnosticReport> session,
                                                              std::vector<DiagnosticReport> stored) {
    for (DiagnosticReport& report : stored) {
        if (session.size() >= maximumRecentReports) break;
        // Searches the list as it grows, so a stored run is skipped if the session has it or an
        // earlier stored entry already added it; the session's report wins.
        if (!recentIndex(session, report.capture())) session.push_back(std::move(report));
    }
    // Needed only when the session list was over the maximum on arrival, since the loop stops
    // adding at the limit.
    if (session.size() > maximumRecentReports) session.erase(session.begin() + maximumRecentReports, session.end());
    return session;
}

std::optional<std::size_t> DiagnosisWorkflow::recentIndex(const std::vector<DiagnosticReport>& recent,
                                                          const DiagnosticCapture& capture) {
    for (std::size_t i = 0; i < recent.size(); ++i)
        if (recent[i].capture().sameRun(capture)) return i;
    return std::nullopt;
}

std::vector<DiagnosticCapture> DiagnosisWorkflow::captures(const std::vector<DiagnosticReport>& recent) {
    std::vector<DiagnosticCapture> out;
    out.reserve(recent.size());
    for (const DiagnosticReport& report : recent) out.push_back(report.capture());
    return out;
}

long long DiagnosisWorkflow::truncatedPercent(double progress) {
    const double percent = progress * 100;
    // Clamping would let NaN through, and converting it to an integer is undefined.
    if (std::isnan(percent)) return 0;
    // Just below the largest long long, about 9.22e18, so infinite or huge values also convert
    // safely.
    constexpr double limit = 9.2e18;
    // Cuts toward zero instead of rounding: 0.999 gives 99, so 100 does not appear before progress
    // reaches 1.
    return static_cast<long long>(std::clamp(std::trunc(percent), -limit, limit));
}

std::string DiagnosisWorkflow::menuStatus(const MenuState& state) {
    // The first state that applies wins: a running recording hides an attention notice, which in
    // turn hides the last report's date.
    if (state.recording) return "Recording diagnosis \u00B7 " + std::to_string(truncatedPercent(state.progress)) + "%";
    if (state.needsAttention) return "Last diagnosis needs attention";
    if (!state.shownReportEnd) return "No diagnosis recorded yet";
    return "Last diagnosis " + date_text::mediumDateShortTime(*state.shownReportEnd);
}

} // namespace pv
