#pragma once

// The decisions of the diagnosis workflow that need no window: how long each kind of recording lasts, when
// a follow-up may start, how the list of recent runs grows, and the one-line status of the menu. The
// windowed controller holds the state and calls these.

#include "common/date.hpp"
#include "common/json.hpp"
#include "diagnosis/diagnostic_report.hpp"
#include "records/diagnostic_capture.hpp"
#include "records/follow_up.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// The length of a plain recording; its text is the picker's label.
enum class CaptureLength { quick, standard };

template <> struct JsonEnumTable<CaptureLength> {
    static constexpr std::array entries{
        std::pair{CaptureLength::quick, std::string_view("15 sec")},
        std::pair{CaptureLength::standard, std::string_view("2 min")},
    };
};

struct DiagnosisWorkflow {
    static constexpr std::size_t maximumRecentReports = 10;
    // A marked slow moment records this long.
    static constexpr double slowMomentSeconds = 30;
    // Without a live model the fallback recorder samples this often.
    static constexpr double recorderIntervalSeconds = 1.0;
    // A fan check repeats a report at least this long with the long length.
    static constexpr double standardFanCheckFromSeconds = 60;
    static constexpr double followUpMinimumSeconds = 3;
    static constexpr double followUpMaximumSeconds = 120;
    static constexpr std::size_t followUpMinimumSamples = 2;

    // --- Texts ---
    static constexpr std::string_view cancelledText = "The recording was cancelled. No changes were made.";
    static constexpr std::string_view couldNotFinishPrefix = "The recording could not finish: ";
    static constexpr std::string_view followUpTooShortText =
        "The original incident needs at least two observations after its marker for a follow-up. Record a "
        "new incident.";
    static constexpr std::string_view historySaveFailedText = "Recent runs could not be saved locally.";
    static constexpr std::string_view historyDeleteFailedText = "Recent runs could not be removed locally.";
    static constexpr std::string_view baselineSaveFailedText =
        "The known-good baseline could not be saved locally.";
    static constexpr std::string_view baselineDeleteFailedText = "The known-good baseline could not be removed.";
    static constexpr std::string_view traceExportFailedPrefix = "Trace export failed: ";
    static constexpr std::string_view completionTitle = "Performance diagnosis complete";
    static constexpr std::string_view completionBody = "Open PulseVorix to review the report.";

    static double seconds(CaptureLength length);

    // --- Lengths ---
    // The length a fan check picks from the duration of the report it repeats.
    static CaptureLength fanCheckLength(double reportDuration);
    // A follow-up repeats its baseline's duration, raised to 3 s and lowered to 120 s; otherwise a marker
    // gives 30 s and a plain recording the selected length.
    static double recordingSeconds(CaptureLength selected, bool hasMarker,
                                   const std::optional<FollowUpEvidence>& followUp);

    // --- Follow-ups ---
    // Whether a follow-up request is taken at all; a refused one is ignored without a message.
    static bool followUpRequested(bool reportShown, bool recording, bool sameTaskConfirmed, std::string_view task);
    // Whether a baseline holds enough to be compared: at least 3 s and two samples.
    static bool followUpBaselineUsable(const FollowUpBaseline& baseline);

    // --- Recent runs, newest first ---
    // Puts `report` first and drops the oldest beyond ten.
    static void insertRecent(std::vector<DiagnosticReport>& recent, DiagnosticReport report);
    // The runs of this session first, then the stored runs that are not among them (same start and end),
    // at most ten.
    static std::vector<DiagnosticReport> mergedRecent(std::vector<DiagnosticReport> session,
                                                      std::vector<DiagnosticReport> stored);
    // The first run whose capture has the same start and end as `capture`.
    static std::optional<std::size_t> recentIndex(const std::vector<DiagnosticReport>& recent,
                                                  const DiagnosticCapture& capture);
    static std::vector<DiagnosticCapture> captures(const std::vector<DiagnosticReport>& recent);

    // --- Status menu ---
    struct MenuState {
        bool recording = false;
        double progress = 0;
        bool needsAttention = false;
        // The end of the shown report's capture; none when no report is shown.
        std::optional<Date> shownReportEnd{};
    };
    // "Recording diagnosis · N%" (progress x 100 cut toward zero), "Last diagnosis needs attention", "No
    // diagnosis recorded yet" or "Last diagnosis " and the end date in the user's locale.
    static std::string menuStatus(const MenuState& state);
    // The whole percent of a progress fraction, toward zero; 0 for a value that is not a number.
    static long long truncatedPercent(double progress);
};

} // namespace pv
