/*
 * Builds the Diagnose page's texts that depend on a report, a count, a recording length or a
 * progress value, leaving dates, plurals and percentages to the shared formatting helpers.
 */
#include "diagnosis/diagnosis_page_texts.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"

namespace pv {

std::string DiagnosisPageTexts::recentRunsTitle(std::size_t count) {
    return "Recent runs (" + std::to_string(count) + ")";
}

std::string DiagnosisPageTexts::recentRunEntry(const DiagnosticReport& report, std::string_view timeLocale) {
    using date_text::Style;
    // Medium time style keeps the seconds, which helps tell apart runs started within the same
    // minute.
    return date_text::format(report.capture().runStart(), Style::medium, Style::medium, timeLocale) +
           " \u00b7 " + report.rootCauseAnalysis().headline();
}

bool DiagnosisPageTexts::isOpenRun(const DiagnosticReport& entry, const DiagnosticReport* open) {
    // Compares the runs, not the addresses, so a separate copy of the open report still matches;
    // with no report open, no entry does.
    return open != nullptr && open->capture().sameRun(entry.capture());
}

std::string DiagnosisPageTexts::deleteRunsButton(std::size_t count) {
    return "Delete " + display::counted(count, "saved run", "saved runs");
}

std::string DiagnosisPageTexts::startButton(CaptureLength length) {
    return "start " + std::string(enumText(length)) + " check";
}

std::string DiagnosisPageTexts::startButtonLabel(CaptureLength length) {
    return "Start " + std::string(enumText(length)) + " check";
}

std::string DiagnosisPageTexts::baselineNotice(const DiagnosticReport& baseline,
                                               std::string_view timeLocale) {
    using date_text::Style;
    // Dated by the capture's startedAt, whereas a recent-run entry uses runStart.
    return "This check will compare with your saved baseline from " +
           date_text::format(baseline.capture().startedAt, Style::medium, Style::shortStyle, timeLocale) +
           ". Use a similar workload for a meaningful comparison.";
}

std::string DiagnosisPageTexts::progress(double fraction, std::string_view numberLocale) {
    return display::localizedPercent(fraction, numberLocale);
}

} // namespace pv
