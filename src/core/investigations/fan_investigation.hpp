#pragma once

// The fans-and-heat investigation of one capture: how much processor work was measured and for how long,
// whether it was sustained and which way it went, the thermal and power readings, the workloads that used
// the processor, and plain sentences that say what this supports and what it cannot show. Never stored:
// callers recompute it from the capture whenever they need it.

#include "records/diagnostic_capture.hpp"
#include "records/finding_confidence.hpp"
#include "records/system_sample.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

struct FanInvestigation {
    // Direction of processor use over the recording; the raw text is the display text.
    enum class CPUTrend { rising, settling, steady, unavailable };

    static constexpr std::array<std::pair<CPUTrend, std::string_view>, 4> cpuTrendTexts{{
        {CPUTrend::rising, "CPU activity rose"},
        {CPUTrend::settling, "CPU activity settled"},
        {CPUTrend::steady, "CPU activity was steady"},
        {CPUTrend::unavailable, "CPU trend unavailable"},
    }};

    // One workload (or, in recordings with process rows only, one cleaned process name) that used the
    // processor during the capture.
    struct Contributor {
        // A workload record's id, or the cleaned process name of a legacy sample.
        std::string id;
        // The name of the last workload record tallied under this id; the id itself for legacy names.
        std::string name;
        // How the last workload record tallied under this id grouped its processes.
        std::string association;
        // Sum over the processor samples of this id's cores divided by their number. Samples where the id
        // is missing add nothing, so this is a lower bound.
        double recordedAverageCores = 0;
        // Processor samples in which the id was counted.
        std::int64_t samplesPresent = 0;

        bool operator==(const Contributor&) const = default;
    };

    std::string headline;
    std::string explanation;
    // medium when a leading contributor is named, otherwise low; never high.
    FindingConfidence confidence = FindingConfidence::low;
    std::string nextCheck;
    // Selected samples: inside the recording, one per instant.
    std::int64_t sampleCount = 0;
    // Selected samples with a readable machine processor reading.
    std::int64_t cpuSampleCount = 0;
    std::optional<double> averageCPUCores;
    std::optional<double> peakCPUCores;
    bool sustainedCPU = false;
    CPUTrend cpuTrend = CPUTrend::unavailable;
    std::int64_t thermalSampleCount = 0;
    ThermalCondition peakThermal = ThermalCondition::unavailable;
    std::int64_t powerLimitSampleCount = 0;
    std::int64_t constrainedPowerSampleCount = 0;
    // At most 32, largest first.
    std::vector<Contributor> contributors;
    std::string limitations;
    std::string workloadCoverage;
    // Three to five evidence sentences.
    std::vector<std::string> evidenceLinks;

    // Pure and deterministic: no clock, no input or output, no shared state; never fails.
    static FanInvestigation analyze(const DiagnosticCapture& capture);

    // Follows the earlier capture's leading contributor and the system processor use into the later one.
    // Pairs that cannot be compared give a fixed refusal text.
    static std::string compareWorkload(const DiagnosticCapture& before, const DiagnosticCapture& after);

    // Compares the time-weighted average speed of each fan, paired by driver label.
    static std::string compareFanSpeeds(const DiagnosticCapture& before, const DiagnosticCapture& after);

    // The trend whose display text is exactly `text`; none for any other text.
    static std::optional<CPUTrend> cpuTrendFromRawValue(std::string_view text);

    bool operator==(const FanInvestigation&) const = default;
};

// The display text of a trend, e.g. "CPU activity rose".
std::string_view rawValue(FanInvestigation::CPUTrend trend);

} // namespace pv
