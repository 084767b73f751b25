#pragma once

// Every text of the report page, derived from the report it shows: what the page calls a capture's length,
// whether the shown run is the saved baseline, the baseline button's title, the method note, the slow-moment
// lines, the recorded line and the RESULT band's sentences. The window side only places them. Dates follow
// the user's time locale and numbers the user's number locale; the functions that write them take the
// locale so tests can pin it.

#include "common/date.hpp"
#include "diagnosis/diagnostic_report.hpp"
#include "records/diagnostic_capture.hpp"
#include "records/follow_up.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ReportTexts {
    // --- Fixed texts ---
    static constexpr std::string_view previewNotice = "Preview evidence \u2014 no live machine data";
    static constexpr std::string_view verdictWindowEnd =
        ". This report connects observed activity to the incident; it does not establish causation.";
    static constexpr std::string_view measuredSignals = "Measured signals \u00b7 root cause not confirmed";

    static constexpr std::string_view resultLabel = "RESULT";
    static constexpr std::string_view againstSavedBaseline = "Against your saved baseline";
    static constexpr std::string_view againstReference = "Resources, app response and your reported symptom";
    static constexpr std::string_view outcomePickerTitle = "How did the same action feel?";

    static constexpr std::string_view whyLabel = "WHY";
    static constexpr std::string_view whySubtitle = "Root-cause analysis";
    static constexpr std::string_view allDomainsTitle = "All measured domains and workload contributors";
    static constexpr std::string_view contributorsTitle = "Measured workload contributors";
    static constexpr std::string_view noContributors =
        "No positive readable process CPU rows were captured. This does not prove that every process was idle.";

    static constexpr std::string_view nextLabel = "NEXT";
    static constexpr std::string_view nextSubtitle = "What you can safely do";
    static constexpr std::string_view nextCheckTitle = "Next check to narrow the cause";
    static constexpr std::string_view recordFollowUp = "record follow-up";
    static constexpr std::string_view recordFollowUpLabel = "Record follow-up";
    static constexpr std::string_view reviewWorkload = "review workload";
    static constexpr std::string_view newCheck = "new check";
    static constexpr std::string_view newCheckLabel = "New check";
    static constexpr std::string_view baselineNote =
        "Save only a run you consider representative of good performance. New checks can compare with it; the "
        "capture stays on this computer until you delete it.";
    static constexpr std::string_view methodTitle = "Evidence limits and method";

    static constexpr std::string_view nowLabel = "NOW";
    static constexpr std::string_view nowSubtitle = "During this recording";

    static constexpr std::string_view chartLabel = "CPU use over the recording";

    // --- Lengths ---
    // One rule for every text that states how long a check ran, the finding's included: the label, the
    // adjective and the method note all count from roundedSeconds.
    // The capture's length rounded to whole seconds, halves away from zero (0 for an end before the start or
    // an unreadable date).
    static std::int64_t roundedSeconds(const DiagnosticCapture& capture);
    // "15 sec capture", "2 min capture": seconds below a minute, else whole minutes with the rest dropped.
    static std::string durationLabel(const DiagnosticCapture& capture);
    // The same length as an adjective: "15-second", "2-minute".
    static std::string durationAdjective(const DiagnosticCapture& capture);

    // --- The known-good baseline ---
    // The shown run is the saved baseline exactly when both start and end dates are equal; nothing else of
    // the two runs is compared. `saved` is null when no baseline is saved.
    static bool isSavedBaseline(const DiagnosticCapture& shown, const DiagnosticReport* saved);
    // "Saved as known-good baseline", "Save as known-good baseline" or "Replace known-good baseline".
    static std::string_view baselineButtonTitle(const DiagnosticCapture& shown, const DiagnosticReport* saved);

    // --- Method note ---
    // Three to five sentences: the sample count and length, what the program does not change, the sampler's
    // own peak load (only when measured), the evidence items that were unavailable (only when some were),
    // and what a comparison can prove.
    static std::string methodNote(const DiagnosticReport& report, std::string_view numberLocale);

    // --- Slow moment, recorded line ---
    // Samples taken at or before `date`, whatever their order or duplicates.
    static std::int64_t precedingObservations(const DiagnosticCapture& capture, Date date);
    // "Slow moment marked at <time>".
    static std::string markerTime(const IncidentMarker& marker, std::string_view timeLocale);
    // "You reported: <symptom>. N preceding observations retained; earlier gaps cannot be reconstructed."
    static std::string markerReport(const DiagnosticCapture& capture, const IncidentMarker& marker);
    // "Last external app observed: <name>, at <time>. This is context, not proof of the cause."
    static std::string foregroundLine(const ForegroundEvidence& foreground, std::string_view timeLocale);
    // "Recorded <date and time> – <time> · <length> · saved capture".
    static std::string recordedLine(const DiagnosticCapture& capture, std::string_view timeLocale);
    // The slow-moment explanation's window with the sentence that disclaims causation.
    static std::string verdictWindow(std::string_view window);

    // --- WHY ---
    static std::string assessmentCount(std::size_t count);
    static std::string evidenceLimitsTitle(std::string_view assessmentTitle);

    // --- RESULT ---
    static std::string_view resultSubtitle(bool fromSavedBaseline);
    static std::string taskLine(const FollowUpEvidence& followUp);
    // "Declared change: <change>[ · <detail>]. PulseVorix did not perform or verify this change."
    static std::string declaredChange(const FollowUpEvidence& followUp);
    static std::string reportedSymptom(const FollowUpEvidence& followUp);
    // The sentence under the band that names the reference and what the comparison cannot prove.
    static std::string comparisonCaption(const DiagnosticCapture& reference, bool fromSavedBaseline,
                                         std::string_view timeLocale);

    // --- Chart ---
    // "Peak 2.5 cores": the largest value (0 without any) with one fraction digit in the number locale.
    static std::string chartPeak(const std::vector<double>& values, std::string_view numberLocale);

    ReportTexts() = delete;
};

} // namespace pv
