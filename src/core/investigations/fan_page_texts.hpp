#pragma once

// Every text of the Fans & heat page, its hardware panel and its result: the fixed sentences and the lines
// made from readings. Numbers written like C formats ("%.0f RPM", "%.1f cores") keep a point in every locale;
// amounts a person reads (cores of a recording, percentages) and times follow the locale the caller names,
// so tests pin it.

#include "investigations/fan_investigation.hpp"
#include "records/diagnostic_capture.hpp"
#include "records/finding_confidence.hpp"
#include "records/machine_evidence.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct FanPageTexts {
    // --- Page frame ---
    static constexpr std::string_view eyebrow = "fans & heat";
    static constexpr std::string_view eyebrowLabel = "FANS & HEAT";

    // --- Setup ---
    static constexpr std::string_view setupTitle = "Why is your fan running?";
    static constexpr std::string_view intro =
        "Record while the fan is loud. We\u2019ll look for sustained CPU work, app and agent contributors, thermal "
        "pressure and Linux power constraints.";
    static constexpr std::string_view lengthPickerTitle = "Recording length";
    static constexpr std::string_view setupFooter =
        "Local and read-only. Nothing stops automatically. Two minutes gives more context than a quick check.";
    // "record 2 min fan check", read out as "Record 2 min fan check"; `length` is a capture length's text.
    static std::string recordTitle(std::string_view length);
    static std::string recordLabel(std::string_view length);

    // --- What is happening now ---
    static constexpr std::string_view liveTitle = "What is happening now";
    static constexpr std::string_view liveCaption =
        "These are current CPU consumers, not proven fan causes. GPU work, earlier heat and ambient temperature "
        "can also matter. Kernel threads can be responding to heat. Fan-control ownership and actual clock "
        "throttling are not measured.";
    static constexpr std::string_view inspect = "inspect";
    // "<time> · Thermal state: <thermal> · Memory pressure: <pressure>": the pass's time of day with seconds,
    // and the thermal and pressure texts as stored.
    static std::string statusLine(const LiveSnapshot& snapshot, std::string_view timeLocale);

    // Shown by the setup, the recording and the result alike.
    static constexpr std::string_view observationNote =
        "Fan noise is your observation. Available RPM, sensor and GPU driver readings are shown separately. "
        "Thermal state alone does not establish fan speed or the source of heat.";

    // --- Recording ---
    static constexpr std::string_view recordingTitle = "Watching possible heat contributors";
    static constexpr std::string_view progressLabel = "Fan check progress";
    static constexpr std::string_view cancelTitle = "cancel recording";
    static constexpr std::string_view cancelLabel = "Cancel recording";
    static constexpr std::string_view keepUsing = "You can keep using your computer. No changes are being made.";
    // "42% · Recording CPU, …": the fraction done as a whole percentage in `numberLocale`.
    static std::string progressLine(double progress, std::string_view numberLocale);

    // --- Hardware panel ---
    static constexpr std::string_view measuredHardware = "Measured hardware";
    static constexpr std::string_view noFanCounters = "Fan counters unavailable on this configuration.";
    static constexpr std::string_view noFans = "Driver reports no fans.";
    struct HardwareLines {
        // One line per fan in the driver's order, or the single line saying why there is none.
        std::vector<std::string> fans;
        // The fan lines are readings (their digits line up), not the single note.
        bool fanReadings = false;
        std::string cpu;
        std::string gpu;
        std::string source;
        bool operator==(const HardwareLines&) const = default;
    };
    // States only what was read: every missing reading is "unavailable", never a number.
    static HardwareLines hardwareLines(const HardwareEvidence& hardware);

    // --- Result ---
    static constexpr std::string_view previewNotice = "Preview evidence \u2014 no live machine data";
    static constexpr std::string_view nowBand = "NOW";
    static constexpr std::string_view whyBand = "WHY";
    static constexpr std::string_view nextBand = "NEXT";
    static constexpr std::string_view duringTitle = "During this recording";
    static constexpr std::string_view averageCPU = "Average CPU";
    static constexpr std::string_view peakCPU = "Peak CPU";
    static constexpr std::string_view cpuTrend = "CPU trend";
    static constexpr std::string_view peakThermal = "Peak thermal state";
    static constexpr std::string_view noContributors =
        "No positive readable process CPU rows identified a contributor. Missing rows do not prove idle.";
    static constexpr std::string_view contributorsTitle = "Apps and workloads contributing CPU";
    static constexpr std::string_view nextTitle = "Listen and compare";
    static constexpr std::string_view comparisonNote =
        "This comparison covers recorded resource, thermal and available fan RPM evidence. Fan noise and task "
        "responsiveness remain user-reported.";
    static constexpr std::string_view limitsTitle = "Measurements and limitations";
    static constexpr std::string_view cpuCoverage = "CPU coverage";
    static constexpr std::string_view thermalCoverage = "Thermal coverage";
    static constexpr std::string_view allowanceConstraints = "CPU allowance constraints";
    static constexpr std::string_view thresholdNote =
        "One CPU core is 100% process CPU. Sustained work requires at least one core in half of readable samples, "
        "at least ten seconds, continuous readings and 80% sample/window coverage. This is an investigation "
        "threshold, not whole-machine saturation.";
    static constexpr std::string_view newCheck = "set up a new check";
    static constexpr std::string_view newCheckLabel = "Set up a new check";
    static constexpr std::string_view unavailable = "Unavailable";

    // "<confidence> · Fan cause unproven".
    static std::string confidencePill(FindingConfidence confidence);
    // The recording's length in whole seconds, within 0...3600 (0 when it is not a finite number).
    static std::int64_t recordedSeconds(const DiagnosticCapture& capture);
    // "Recorded <start> – <end> · <seconds> seconds · saved recording".
    static std::string recordedLine(const DiagnosticCapture& capture, std::string_view timeLocale);
    // "1.50 cores" in `numberLocale`, or "Unavailable".
    static std::string cores(std::optional<double> value, std::string_view numberLocale);
    // The thermal state's stored text with a capital first letter ("Nominal").
    static std::string thermalState(ThermalCondition condition);
    // "<association> · <present>/<readable> CPU samples".
    static std::string contributorDetail(const FanInvestigation::Contributor& contributor,
                                         std::int64_t cpuSampleCount);
    // "<count>/<total> samples".
    static std::string sampleShare(std::int64_t count, std::int64_t total);
    // "<constrained>/<readable> readable samples", or "Unavailable" without a readable allowance.
    static std::string allowance(const FanInvestigation& investigation);
    // "record another 2 min check", read out as "Record another 2 min check".
    static std::string recordAnotherTitle(std::string_view length);
    static std::string recordAnotherLabel(std::string_view length);
    // "Compared with <time of day>" of the earlier recording's start.
    static std::string comparedWith(const DiagnosticCapture& baseline, std::string_view timeLocale);

    FanPageTexts() = delete;
};

} // namespace pv
