/*
 * Works out what a recording can say about a loud fan and writes it up as figures, evidence links,
 * a headline, a next check and limitations. The selected samples feed a processor window, whose
 * average and sustained-work verdict are handed to the workload attribution. Thermal, power,
 * graphics and paging readings are then counted over the whole selection, except that the thermal
 * overlap uses the window only. The headline comes last because it weighs all of these except
 * paging and power, and the texts are worded so that an association is not presented as a cause.
 */
#include "investigations/fan_investigation.hpp"

#include "common/display_format.hpp"
#include "investigations/capture_samples.hpp"
#include "investigations/fan_workload_attribution.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pv {
namespace {

// The processor window must have readings no further apart than this, covering at least this long and
// this share of the recording, with readings in at least 4 of every 5 selected samples.
constexpr double maximumReadingGapSeconds = 6;
// Both minimums must hold. For a 120-second recording the share decides (96 seconds); for a
// 12-second one the share asks only 9.6, so this floor of 10 decides.
constexpr double minimumWindowSeconds = 10;
constexpr double minimumWindowShare = 0.8;
// A reading at or above one core is elevated processor work.
constexpr double elevatedCores = 1.0;
// A change of this many cores between the first and last thirds of the readings sets the trend.
constexpr double trendCores = 0.5;
// Swap transfers above this rate (strictly) count as paging.
constexpr double pagingBytesPerSecond = 1048576;
// Graphics activity at or above this percent counts toward the graphics rule.
constexpr double busyGPUPercent = 70;

// Used by two headline branches. Its "half or more" restates the count test behind sustainedCPU,
// so the sentence and that test have to change together.
constexpr std::string_view loadSentence =
    "CPU activity reached at least one core in half or more of the readable samples. This measures ongoing "
    "work, not whole-machine saturation or the cause of fan noise.";

constexpr std::string_view nextCheckDefault =
    "Record two minutes while the fan is loud. If you choose to pause a named workload, save your work "
    "first, "
    "then repeat an equal-length capture and note whether the fan noise changes.";
constexpr std::string_view nextCheckSettlingUnmeasured =
    "CPU work declined during this capture. Listen for whether the fan settles too, then record another "
    "equal-length check. Fan speed was not measured.";
constexpr std::string_view nextCheckSettlingMeasured =
    "CPU work declined. Repeat an equal-length check and compare the same fan's RPM, GPU activity and the "
    "reported delay.";

// Both end with one space: the fixed paragraph follows directly.
constexpr std::string_view hardwareUnmeasuredSentence =
    "Fan noise is user-reported. Fan RPM, raw temperature and GPU activity are not measured. ";
// The driver readings here come from Linux's hwmon and DRM interfaces, so their variation is by Linux
// version.
constexpr std::string_view hardwareRecordedSentence =
    "Fan noise is user-reported. Available fan RPM, sensor maxima and GPU driver counters were recorded; "
    "missing hardware fields remain unavailable. These undocumented driver readings vary by hardware and "
    "Linux version and do not prove a fan or lag cause. ";
constexpr std::string_view limitationsParagraph =
    "Power allowances are OS constraints, not clock measurements or proof of thermal throttling. App and "
    "agent "
    "ownership uses executable metadata and parent links, not authenticated identity. Up to 32 workload "
    "groups "
    "are saved; missing groups never prove idle and averages are lower bounds. Legacy recordings only "
    "contain "
    "process names. No causal intervention or fan improvement was measured.";

constexpr std::string_view noContributorLink = "Workload → CPU: no readable positive contributor identified.";
constexpr std::string_view noOverlapLink =
    "CPU → thermal pressure: no overlapping elevated readings established this link. Earlier heat and "
    "unmeasured GPU work remain unresolved.";
constexpr std::string_view fanMeasuredLink =
    "Fan RPM was measured. Noise, lag and the physical source of heat still need correlation with a "
    "comparable follow-up.";
constexpr std::string_view fanUnmeasuredLink =
    "Thermal pressure → fan noise: unresolved. Fan RPM and noise changes were not measured.";

constexpr std::string_view spreadLoadHeadline = "CPU load is spread across workloads; no clear main cause.";
constexpr std::string_view sustainedHeadline = "Sustained CPU work is a possible heat contributor.";
constexpr std::string_view thermalHeadline = "Thermal pressure was observed; its source is unresolved.";
// The thermal state is this program's reading of Linux's thermal zones, so Linux is named as its source.
constexpr std::string_view thermalExplanation =
    "Linux reported significant thermal pressure. The recording does not identify which workload or physical "
    "condition caused it.";
constexpr std::string_view gpuHeadline = "GPU activity is a possible heat contributor.";
constexpr std::string_view gpuExplanation =
    "Repeated device GPU activity was recorded. Review the same foreground task alongside GPU readings and "
    "fan "
    "RPM; the responsible app and cause of the delay remain unproven.";
constexpr std::string_view unexplainedHeadline = "This recording does not explain the fan noise.";
constexpr std::string_view unexplainedExplanation =
    "Sustained CPU work did not meet the investigation threshold. GPU activity, earlier heat and "
    "environmental "
    "conditions remain unmeasured possibilities; nominal thermal state does not prove a quiet fan.";
constexpr std::string_view moreEvidenceHeadline = "More evidence is needed to explain the fan.";
constexpr std::string_view moreEvidenceExplanation =
    "A continuous CPU window of at least ten seconds with at least 80% readable coverage is needed. Missing "
    "readings never mean idle.";

// The share of system CPU that `cores` represents, as a whole percent cut toward zero and capped at 100.
std::int64_t percentOfSystem(double cores, double systemAverage) {
    // Cores of 2.0 against an average of 3.0 give 66, not 67. The cap covers a workload average
    // above the system's. systemAverage must be above zero: zero over zero is NaN, which has no
    // valid integer conversion.
    return static_cast<std::int64_t>(std::min(cores / systemAverage, 1.0) * 100);
}

// The maximum picks the question: 100 accepts any plausible limit, while 99 accepts only one that
// really holds the processor back. A missing, negative or larger value counts as no reading.
bool readableLimit(const std::optional<std::int64_t>& limit, std::int64_t maximum) {
    return limit && *limit >= 0 && *limit <= maximum;
}

bool pagingRate(const std::optional<double>& rate) {
    return rate && std::isfinite(*rate) && *rate > pagingBytesPerSecond;
}

// The two vectors run in parallel: readings[i] belongs to samples[i]. The thermal overlap count
// relies on this, so they must be filled together.
struct CPUWindow {
    std::vector<const SystemSample*> samples;
    std::vector<double> readings;
    bool usable = false;
};

// Expects `selected` in time order, since the span and the gaps come from neighbouring entries.
// Samples without a readable value are left out, so a run of them appears as a longer gap between
// the readings on either side.
CPUWindow cpuWindow(const std::vector<const SystemSample*>& selected, const DiagnosticCapture& capture) {
    CPUWindow window;
    for (const SystemSample* sample : selected) {
        const auto& cores = sample->usedCPUCores;
        // -0 passes as a reading of 0.
        if (cores && std::isfinite(*cores) && *cores >= 0) {
            window.samples.push_back(sample);
            window.readings.push_back(*cores);
        }
    }
    const auto n = static_cast<std::int64_t>(window.readings.size());
    const auto sampleCount = static_cast<std::int64_t>(selected.size());
    double span = 0;
    bool continuous = true;
    // Below two readings the span stays 0, which makes the window unusable, and front() and back()
    // are not called on an empty vector.
    if (n > 1) {
        span = window.samples.back()->timestamp.since(window.samples.front()->timestamp);
        // A gap of exactly 6 seconds still counts as continuous; a single longer one rules out the
        // whole window.
        for (std::size_t i = 1; i < window.samples.size(); ++i)
            if (window.samples[i]->timestamp.since(window.samples[i - 1]->timestamp) >
                maximumReadingGapSeconds)
                continuous = false;
    }
    const double duration = capture.endedAt.since(capture.startedAt);
    // The coverage test stays in integers to avoid rounding: 8 readings from 10 samples pass (40
    // >= 40), 7 from 9 do not (35 < 36). The duration must be finite and positive because the
    // share is taken from it.
    window.usable = n >= 3 && n * 5 >= sampleCount * 4 && span >= minimumWindowSeconds &&
                    std::isfinite(duration) && duration > 0 && span >= minimumWindowShare * duration &&
                    continuous;
    return window;
}

// Compares the mean of the first third of the readings with that of the last third, by position
// and not by time. The middle is ignored, so a spike there does not change the trend.
FanInvestigation::CPUTrend trendOf(const std::vector<double>& readings, bool usable) {
    using CPUTrend = FanInvestigation::CPUTrend;
    const std::size_t n = readings.size();
    // Six readings are the least that put two into each third.
    if (!usable || n < 6) return CPUTrend::unavailable;
    // The division rounds down: 8 readings give k = 2, so indexes 0 and 1 are compared with 6 and
    // 7.
    const std::size_t k = n / 3;
    const auto kReal = static_cast<double>(k);
    double first = 0, last = 0;
    for (std::size_t i = 0; i < k; ++i) {
        first += readings[i] / kReal;
        last += readings[n - k + i] / kReal;
    }
    // The threshold itself counts: a first mean of 1.0 and a last mean of 1.5 are rising, while
    // 1.0 and 1.4 are steady.
    if (last - first >= trendCores) return CPUTrend::rising;
    if (first - last >= trendCores) return CPUTrend::settling;
    return CPUTrend::steady;
}

} // namespace

std::string_view rawValue(FanInvestigation::CPUTrend trend) {
    for (const auto& [c, text] : FanInvestigation::cpuTrendTexts)
        if (c == trend) return text;
    // A value without an entry in the table yields an empty view.
    return {};
}

// The reverse of rawValue over the same table. The text must match exactly, including case;
// anything else gives nullopt.
std::optional<FanInvestigation::CPUTrend> FanInvestigation::cpuTrendFromRawValue(std::string_view text) {
    for (const auto& [c, t] : cpuTrendTexts)
        if (t == text) return c;
    return std::nullopt;
}

// The order of the steps matters: the window comes before the attribution, and the hardware pass
// before the links, the next check and the limitations that read its flags.
FanInvestigation FanInvestigation::analyze(const DiagnosticCapture& capture) {
    FanInvestigation result;
    const std::vector<const SystemSample*> selected =
        samplesInRecording(capture, TimestampCheck::requireFinite);
    result.sampleCount = static_cast<std::int64_t>(selected.size());

    // Processor readings and the window they form.
    const CPUWindow window = cpuWindow(selected, capture);
    const std::int64_t n = static_cast<std::int64_t>(window.readings.size());
    result.cpuSampleCount = n;
    // Without this guard the peak would dereference the end iterator that max_element returns for
    // an empty range.
    if (n > 0) {
        // Each reading is divided before it is added, as every consumer of this figure expects.
        double average = 0;
        for (const double reading : window.readings)
            average += reading / static_cast<double>(n);
        result.averageCPUCores = average;
        result.peakCPUCores = *std::max_element(window.readings.begin(), window.readings.end());
    }
    const auto elevated = std::count_if(window.readings.begin(), window.readings.end(),
                                        [](double r) { return r >= elevatedCores; });
    // Half is enough: 3 elevated of 6 readings qualify, 3 of 7 do not. A usable window has at
    // least three readings, so an empty one cannot pass as 0 >= 0.
    result.sustainedCPU = window.usable && elevated * 2 >= n;
    result.cpuTrend = trendOf(window.readings, window.usable);

    // Thermal state and power allowances.
    for (const SystemSample* sample : selected) {
        // Unavailable states are kept out of both the count and the peak, so the count tells how
        // many samples the peak rests on.
        if (sample->thermal != ThermalCondition::unavailable) {
            ++result.thermalSampleCount;
            if (thermalRank(sample->thermal) > thermalRank(result.peakThermal))
                result.peakThermal = sample->thermal;
        }
        if (sample->power) {
            const PowerEvidence& power = *sample->power;
            // A sample counts once even when both limits are readable. A limit of 100 raises only
            // this count; a limit of 80 raises the constrained count below as well.
            if (readableLimit(power.cpuSpeedLimitPercent, 100) ||
                readableLimit(power.schedulerLimitPercent, 100))
                ++result.powerLimitSampleCount;
            if (readableLimit(power.cpuSpeedLimitPercent, 99) ||
                readableLimit(power.schedulerLimitPercent, 99))
                ++result.constrainedPowerSampleCount;
        }
    }

    // Workloads.
    FanWorkloadAttribution attribution =
        FanWorkloadAttribution::attribute(window.samples, result.averageCPUCores, result.sustainedCPU);
    // From here on the contributors and the coverage text are read from `result`. The
    // attribution's other members are still used by the headline rules.
    result.contributors = std::move(attribution.contributors);
    result.workloadCoverage = std::move(attribution.workloadCoverage);
    // Points into result.contributors, so that vector must not be changed while `leader` is in
    // use. The first entry is taken as the leader, which relies on the order the attribution
    // gives.
    const FanInvestigation::Contributor* leader =
        result.contributors.empty() ? nullptr : &result.contributors.front();

    // Hardware readings.
    bool hardwareRecorded = false, fanRPMMeasured = false;
    std::optional<double> gpuPeak;
    // Weighed later against all selected samples, not just those with a graphics reading: 5 busy
    // of 10 meet the rule, 4 of 10 do not, even if the other 6 had none. At least two are needed,
    // so one spike in a short recording is not enough.
    std::int64_t busyGPUReadings = 0;
    for (const SystemSample* sample : selected) {
        if (!sample->incident || !sample->incident->hardware) continue;
        const HardwareEvidence& hardware = *sample->incident->hardware;
        hardwareRecorded = true;
        // One sample with a fan speed is enough to switch the fan link and the settling advice to
        // their measured wording.
        if (hasFanRPM(*sample)) fanRPMMeasured = true;
        if (const auto& gpu = hardware.gpuUtilizationPercent) {
            if (!gpuPeak || *gpu > *gpuPeak) gpuPeak = *gpu;
            if (*gpu >= busyGPUPercent) ++busyGPUReadings;
        }
    }

    // Overlap of elevated processor work with thermal pressure, and paging.
    std::int64_t overlap = 0;
    // Runs over the window, not the selection, because a reading is needed for each sample.
    // Overlaps are counted even when the window is not usable, so the link can appear without a
    // sustained-work verdict.
    for (std::size_t i = 0; i < window.samples.size(); ++i) {
        const ThermalCondition thermal = window.samples[i]->thermal;
        if (window.readings[i] >= elevatedCores &&
            (thermal == ThermalCondition::fair || thermal == ThermalCondition::serious ||
             thermal == ThermalCondition::critical))
            ++overlap;
    }
    std::int64_t paging = 0;
    for (const SystemSample* sample : selected)
        if (sample->memory && (pagingRate(sample->memory->swapInBytesPerSecond) ||
                               pagingRate(sample->memory->swapOutBytesPerSecond)))
            ++paging;

    // Evidence links.
    if (leader != nullptr)
        result.evidenceLinks.push_back(fmt::format("{} → CPU: measured {:.2f} cores on average. {}.",
                                                   leader->name, leader->recordedAverageCores,
                                                   leader->association));
    else
        result.evidenceLinks.emplace_back(noContributorLink);
    // The contributor, thermal and fan links are present in every result, in that order and with a
    // fallback text where needed. The graphics and paging links follow only when there is
    // something to report, so a fourth link may be either one.
    if (overlap > 0)
        result.evidenceLinks.push_back(fmt::format(
            "CPU → thermal pressure: elevated CPU and thermal state overlapped in {}. This "
            "association does not prove which workload generated the heat.",
            display::counted(static_cast<std::uint64_t>(overlap), "sample", "samples")));
    else
        result.evidenceLinks.emplace_back(noOverlapLink);
    result.evidenceLinks.emplace_back(fanRPMMeasured ? fanMeasuredLink : fanUnmeasuredLink);
    if (gpuPeak)
        result.evidenceLinks.push_back(
            fmt::format("GPU driver activity peaked at {:.0f}%. This measures device "
                        "activity, not app ownership or a proven fan cause.",
                        *gpuPeak));
    if (paging > 0)
        result.evidenceLinks.push_back(fmt::format(
            "Memory → paging: swap transfers exceeded 1 MiB/s in {}. Paging adds memory and "
            "disk work; these counters do not identify the responsible app or prove a fan cause.",
            display::counted(static_cast<std::uint64_t>(paging), "sample", "samples")));

    // Headline and explanation: the first rule that applies decides.
    const double a = result.averageCPUCores.value_or(0);
    // Processor findings come before thermal ones: with sustained work and a serious thermal
    // state, the headline still speaks of the processor, and the heat shows up only in the links
    // and figures.
    if (attribution.namesLeadingContributor && leader != nullptr) {
        result.headline = fmt::format("{} is the leading CPU contributor.", leader->name);
        result.explanation = fmt::format(
            "This workload accounted for about {}% of recorded system CPU, averaging {:.2f} cores. Its "
            "sustained "
            "work is a plausible heat contributor; the fan connection still needs a follow-up check.",
            percentOfSystem(leader->recordedAverageCores, a), leader->recordedAverageCores);
        // The only branch that sets a confidence; the others leave the value the result was
        // created with.
        result.confidence = FindingConfidence::medium;
    } else if (result.sustainedCPU && attribution.workloadSampleCount > 0) {
        result.headline = spreadLoadHeadline;
        // The leader's share is quoted only when the recorded workloads fit the system average to
        // within a tenth. With an average of 2.0 cores a recorded total of 2.1 is accepted, while
        // 2.3 falls back to the general sentence. Testing a > 0 also protects the division in
        // percentOfSystem.
        if (leader != nullptr && n > 0 && a > 0 && 1.1 * a >= attribution.totalRecordedCores)
            result.explanation =
                fmt::format("The largest recorded contributor was {}, averaging {:.2f} cores, about {}% of "
                            "system CPU. It did "
                            "not explain enough sustained load to single out. {}",
                            leader->name, leader->recordedAverageCores,
                            percentOfSystem(leader->recordedAverageCores, a), result.workloadCoverage);
        else
            result.explanation = loadSentence;
    } else if (result.sustainedCPU) {
        // Reached when work was sustained but no workload samples were counted, so nothing can be
        // said about how the load was spread.
        result.headline = sustainedHeadline;
        result.explanation = loadSentence;
    } else if (result.peakThermal == ThermalCondition::serious ||
               result.peakThermal == ThermalCondition::critical) {
        // Fair pressure does not lead here, although it does count in the overlap above.
        result.headline = thermalHeadline;
        result.explanation = thermalExplanation;
    } else if (busyGPUReadings >= 2 && busyGPUReadings * 2 >= result.sampleCount) {
        result.headline = gpuHeadline;
        result.explanation = gpuExplanation;
    } else if (window.usable) {
        // The processor was read well enough, but fewer than half of the readings were elevated;
        // otherwise a sustained-work branch would have been taken.
        result.headline = unexplainedHeadline;
        result.explanation = unexplainedExplanation;
    } else {
        // With no usable window, sustainedCPU is false as well, so only thermal or graphics
        // evidence could have prevented this result.
        result.headline = moreEvidenceHeadline;
        result.explanation = moreEvidenceExplanation;
    }

    if (result.cpuTrend != CPUTrend::settling)
        result.nextCheck = nextCheckDefault;
    else
        result.nextCheck = fanRPMMeasured ? nextCheckSettlingMeasured : nextCheckSettlingUnmeasured;

    // Decided by whether any selected sample holds a hardware record, even one without fan speeds.
    // The recorded wording can therefore appear together with the unmeasured fan link.
    result.limitations =
        std::string(hardwareRecorded ? hardwareRecordedSentence : hardwareUnmeasuredSentence) +
        std::string(limitationsParagraph);
    return result;
}

} // namespace pv
