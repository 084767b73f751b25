#pragma once

// Every text of the Diagnose page around the report: the toolbar with its two menus and warnings, the
// confirmations it asks, the start page and the recording page. The ones made from a report, a length or a
// count are built here; the window side only places them. Dates follow the user's time locale and numbers
// the user's number locale; the functions that write them take the locale so tests can pin it.

#include "diagnosis/diagnosis_workflow.hpp"
#include "diagnosis/diagnostic_report.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pv {

struct DiagnosisPageTexts {
    // --- Toolbar ---
    static constexpr std::string_view title = "Root-cause analysis";
    static constexpr std::string_view importStacks = "import stacks";
    static constexpr std::string_view exportTrace = "export trace";
    static constexpr std::string_view recentRunsHelp =
        "Last ten completed recordings, stored locally on this computer.";
    static constexpr std::string_view knownGoodBaseline = "Known-good baseline";
    static constexpr std::string_view historyUnavailable = "Recent-run storage unavailable";
    static constexpr std::string_view baselineUnavailable = "Known-good baseline storage unavailable";
    // Menu entries are read out with their visible words: Qt gives a menu entry no name of its own.
    static constexpr std::string_view deleteAllRecentRuns = "delete all recent runs\u2026";
    static constexpr std::string_view reviewSavedBaseline = "review saved baseline";
    static constexpr std::string_view deleteSavedBaseline = "delete saved baseline\u2026";

    // "Recent runs (N)".
    static std::string recentRunsTitle(std::size_t count);
    // The run's start (a marked run's mark) as an abbreviated date with the standard time, " · ", and the
    // run's one-line headline.
    static std::string recentRunEntry(const DiagnosticReport& report, std::string_view timeLocale);
    // The entry of `entry` carries the checkmark: a report is open and it is the same run.
    static bool isOpenRun(const DiagnosticReport& entry, const DiagnosticReport* open);

    // --- Confirmations ---
    static constexpr std::string_view profileNeedsAttention = "Profile needs attention";
    static constexpr std::string_view ok = "OK";
    static constexpr std::string_view deleteRunsTitle = "Delete all recent runs?";
    static constexpr std::string_view deleteRunsMessage =
        "This removes the local recordings and clears the open report. A separately saved known-good "
        "baseline "
        "stays available.";
    // "Delete N saved runs".
    static std::string deleteRunsButton(std::size_t count);
    static constexpr std::string_view deleteBaselineTitle = "Delete known-good baseline?";
    static constexpr std::string_view deleteBaselineButton = "Delete saved baseline";
    static constexpr std::string_view deleteBaselineMessage =
        "Future checks will no longer compare against this local capture. Recent runs stay available.";
    static constexpr std::string_view replaceBaselineTitle = "Replace known-good baseline?";
    static constexpr std::string_view replaceBaselineButton = "Replace baseline";
    static constexpr std::string_view cancel = "Cancel";
    static constexpr std::string_view replaceBaselineMessage =
        "The previous saved baseline will be replaced by this capture. Recent runs stay available.";

    // --- Start page ---
    static constexpr std::string_view startTitle = "What is slowing your computer?";
    static constexpr std::string_view startIntro =
        "Record while the slowdown is happening. This recording reads local system evidence and makes no "
        "changes.";
    static constexpr std::string_view recordingLength = "Recording length";
    // "start 2 min check" and its spoken form "Start 2 min check".
    static std::string startButton(CaptureLength length);
    static std::string startButtonLabel(CaptureLength length);
    // "This check will compare with your saved baseline from <date, short time>. Use a similar workload ...".
    static std::string baselineNotice(const DiagnosticReport& baseline, std::string_view timeLocale);
    static constexpr std::string_view terminalEntry = "diagnose terminal startup\u2026";
    static constexpr std::string_view terminalEntryLabel = "Diagnose terminal startup\u2026";
    static constexpr std::string_view terminalEntryHelp =
        "Review a separate zsh experiment. Your startup scripts run only with explicit consent.";

    // What a recording reads, in the order the page lists it.
    struct Capability {
        std::string_view icon;
        std::string_view text;
    };
    static constexpr std::array<Capability, 4> capabilities{{
        {"cpu", "CPU and processes"},
        {"memorychip", "Memory and swap"},
        {"thermometer.medium", "Thermal state"},
        {"internaldrive", "Disk headroom"},
    }};

    // --- Recording page ---
    static constexpr std::string_view recordingProgress = "Recording progress";
    static constexpr std::string_view watching = "Watching what happens";
    static constexpr std::string_view samplingNote =
        "Sampling CPU, processes, memory, swap, disk headroom and thermal state. No changes are being made.";
    static constexpr std::string_view cancelRecording = "cancel recording";
    static constexpr std::string_view cancelRecordingLabel = "Cancel recording";
    // The part of the recording done, as a percentage without fraction digits ("50%").
    static std::string progress(double fraction, std::string_view numberLocale);

    DiagnosisPageTexts() = delete;
};

} // namespace pv
