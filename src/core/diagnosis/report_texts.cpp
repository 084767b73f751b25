/*
 * Builds the report page's sentences from a capture, a report or a follow-up, without keeping any
 * state. The functions are independent of each other except for a few shared helpers: length texts
 * pass through roundedSeconds, times through timeOnly, and the baseline button through
 * isSavedBaseline. Optional parts are appended only when their evidence exists, so a missing
 * reading shortens a text or is named as unavailable and is not shown as zero.
 */
#include "diagnosis/report_texts.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"

#include <algorithm>

namespace pv {

namespace {

using date_text::Style;

// Style::none for the date part leaves just the time, with seconds as the medium style of the
// given locale writes them.
std::string timeOnly(Date date, std::string_view timeLocale) {
    return date_text::format(date, Style::none, Style::medium, timeLocale);
}

// Only the bytes A to Z change, so multi-byte UTF-8 characters pass through as they are, and the
// user's locale has no influence.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Rounding happens here once, before the choice between seconds and minutes. A run of 59.7 seconds
// is thus one minute in both the label and the adjective, never "60 sec".
std::int64_t ReportTexts::roundedSeconds(const DiagnosticCapture& capture) {
    return display::roundedInteger(capture.duration());
}

std::string ReportTexts::durationLabel(const DiagnosticCapture& capture) {
    const std::int64_t s = roundedSeconds(capture);
    // Integer division drops the rest: 119 seconds reads "1 min capture" and 120 reads "2 min
    // capture".
    return s < 60 ? std::to_string(s) + " sec capture" : std::to_string(s / 60) + " min capture";
}

std::string ReportTexts::durationAdjective(const DiagnosticCapture& capture) {
    const std::int64_t s = roundedSeconds(capture);
    return s < 60 ? std::to_string(s) + "-second" : std::to_string(s / 60) + "-minute";
}

// The null test guards the call to capture(), so a page without a saved baseline gets false.
bool ReportTexts::isSavedBaseline(const DiagnosticCapture& shown, const DiagnosticReport* saved) {
    return saved && saved->capture().sameRun(shown);
}

std::string_view ReportTexts::baselineButtonTitle(const DiagnosticCapture& shown, const DiagnosticReport* saved) {
    // A match is tested first because it also implies that a baseline exists. The last title is
    // left for a saved baseline from a different run.
    if (isSavedBaseline(shown, saved)) return "Saved as known-good baseline";
    if (!saved) return "Save as known-good baseline";
    return "Replace known-good baseline";
}

std::string ReportTexts::methodNote(const DiagnosticReport& report, std::string_view numberLocale) {
    const DiagnosticCapture& capture = report.capture();
    std::string note = display::counted(capture.samples.size(), "local sample", "local samples") + " over " +
                       lowerAscii(durationLabel(capture)) + ".";
    note += " PulseVorix reads system counters and does not change processes, files or settings.";

    // Stays empty when no sample measured the sampler, and the sentence is then left out instead
    // of claiming a load of zero.
    std::optional<double> peak;
    for (const SystemSample& sample : capture.samples)
        if (sample.samplerCPUCores && (!peak || *sample.samplerCPUCores > *peak)) peak = sample.samplerCPUCores;
    if (peak)
        note += " Peak observed sampler load was " + display::localizedFixed(*peak, 2, numberLocale) + " CPU cores.";

    // Collects the labels in the finding's order, with a comma before each one but the first. An
    // empty string afterwards means nothing was unavailable.
    std::string unavailable;
    for (const EvidenceItem& item : report.finding().evidence) {
        if (item.isAvailable) continue;
        if (!unavailable.empty()) unavailable += ", ";
        unavailable += item.label;
    }
    if (!unavailable.empty()) note += " Unavailable in this check: " + unavailable + ".";

    note += " A repeated pattern raises confidence; a single comparison shows correlation, not proof of causation.";
    return note;
}

// A full pass over all samples, with no need for sorted timestamps. A sample taken exactly at the
// date counts as preceding it.
std::int64_t ReportTexts::precedingObservations(const DiagnosticCapture& capture, Date date) {
    return std::count_if(capture.samples.begin(), capture.samples.end(),
                         [date](const SystemSample& sample) { return sample.timestamp <= date; });
}

std::string ReportTexts::markerTime(const IncidentMarker& marker, std::string_view timeLocale) {
    return "Slow moment marked at " + timeOnly(marker.date, timeLocale);
}

std::string ReportTexts::markerReport(const DiagnosticCapture& capture, const IncidentMarker& marker) {
    // The count cannot be negative, so the cast to the unsigned type that counted takes keeps its
    // value.
    return "You reported: " + std::string(displaySymptomText(marker.symptom)) + ". " +
           display::counted(static_cast<std::uint64_t>(precedingObservations(capture, marker.date)),
                            "preceding observation", "preceding observations") +
           " retained; earlier gaps cannot be reconstructed.";
}

std::string ReportTexts::foregroundLine(const ForegroundEvidence& foreground, std::string_view timeLocale) {
    return "Last external app observed: " + foreground.name + ", at " + timeOnly(foreground.observedAt, timeLocale) +
           ". This is context, not proof of the cause.";
}

std::string ReportTexts::recordedLine(const DiagnosticCapture& capture, std::string_view timeLocale) {
    // The start is written with date and time, the end with its time alone.
    return "Recorded " + date_text::format(capture.startedAt, Style::medium, Style::medium, timeLocale) +
           " \u2013 " + timeOnly(capture.endedAt, timeLocale) + " \u00b7 " + durationLabel(capture) +
           " \u00b7 saved capture";
}

std::string ReportTexts::verdictWindow(std::string_view window) {
    // Both views are copied into strings first, because adding a string_view to a string with + is
    // not available before C++26.
    return std::string(window) + std::string(verdictWindowEnd);
}

std::string ReportTexts::assessmentCount(std::size_t count) {
    return "Assessment across " + display::counted(count, "evidence domain", "evidence domains");
}

std::string ReportTexts::evidenceLimitsTitle(std::string_view assessmentTitle) {
    return std::string(assessmentTitle) + " \u00b7 evidence limits";
}

// Both results view static constants, so the caller may keep them without copying.
std::string_view ReportTexts::resultSubtitle(bool fromSavedBaseline) {
    return fromSavedBaseline ? againstSavedBaseline : againstReference;
}

std::string ReportTexts::taskLine(const FollowUpEvidence& followUp) {
    return "Task: " + followUp.task;
}

std::string ReportTexts::declaredChange(const FollowUpEvidence& followUp) {
    // The user's free-text detail is added only when it is not empty, which avoids a dangling
    // separator before the closing sentence.
    std::string line = "Declared change: " + std::string(displayText(followUp.change));
    if (!followUp.changeDetail.empty()) line += " \u00b7 " + followUp.changeDetail;
    return line + ". PulseVorix did not perform or verify this change.";
}

std::string ReportTexts::reportedSymptom(const FollowUpEvidence& followUp) {
    return "Your reported symptom: " + std::string(displayText(followUp.outcome)) +
           ". This is separate from the measured resource and app-service results.";
}

std::string ReportTexts::comparisonCaption(const DiagnosticCapture& reference, bool fromSavedBaseline,
                                           std::string_view timeLocale) {
    // Only this branch names a date, so timeLocale has no effect on the other one. Either way the
    // length is that of the reference, not of the new run.
    if (fromSavedBaseline)
        return "Compared with your saved " + durationAdjective(reference) + " capture from " +
               date_text::format(reference.startedAt, Style::medium, Style::shortStyle, timeLocale) +
               ". Different workloads can make this inconclusive.";
    return "Compared with the " + durationAdjective(reference) +
           " baseline. Correlation does not prove that the action alone caused the change.";
}

std::string ReportTexts::chartPeak(const std::vector<double>& values, std::string_view numberLocale) {
    // max_element on an empty range returns the end iterator, which must not be dereferenced,
    // hence the zero for an empty chart.
    const double peak = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    return "Peak " + display::localizedFixed(peak, 1, numberLocale) + " cores";
}

} // namespace pv
