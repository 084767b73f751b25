/*
 * Builds the finding and the report for one recording. A capture with incident evidence in two or
 * more samples is judged by its root-cause assessments; the others keep only samples with a usable
 * CPU reading, reduce them to averages, extremes and counts, and pass them down a ladder of
 * threshold rules in which the first match returns. Process rows are merged by lower-cased name
 * before any rule sees them, so the name lists and the displayed names depend on that spelling.
 * The series of usable CPU readings travels with the report, and the comparison of two reports
 * later averages it.
 */
#include "diagnosis/diagnostic_engine.hpp"

#include "common/display_format.hpp"
#include "common/text.hpp"
#include "diagnosis/reading_checks.hpp"
#include "diagnosis/report_texts.hpp"
#include "process/process_catalog.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

namespace pv {
namespace {

using Samples = std::vector<const SystemSample*>;

// Headroom limits are fractions of 1. Below 0.08 a sample counts as low, while a calm verdict
// needs the lowest reading to be at least 0.15. A low point of 0.12 therefore supports neither
// claim.
constexpr double lowHeadroom = 0.08;
constexpr double calmHeadroom = 0.15;
// The load limit applies to the summed averages of all recognised tools, the peak limit to the
// busiest sample of the whole system. Both must hold.
constexpr double buildLoadCores = 1.0;
constexpr double buildPeakCores = 1.5;
// The average belongs to one executable name, the peak again to the whole system.
constexpr double processAverageCores = 0.75;
constexpr double processPeakCores = 1.0;
// Same number as the process average but a different measure: this one bounds the mean CPU use of
// the whole system.
constexpr double calmMeanCores = 0.75;
// Indexing at or above this average only adds a sentence to the build finding; it selects no
// finding itself.
constexpr double indexingNoticeCores = 0.1;

using diagnosis::finiteNonNegative;
using diagnosis::validHeadroom;

// Starts at unavailable, so an empty list, or one without any thermal reading, returns
// unavailable. A single hot sample is enough to set the result for the whole recording.
ThermalCondition worstThermal(const Samples& samples) {
    ThermalCondition worst = ThermalCondition::unavailable;
    for (const SystemSample* s : samples)
        if (thermalRank(s->thermal) > thermalRank(worst)) worst = s->thermal;
    return worst;
}

// Every whitespace-delimited word with its first character upper-case and the rest lower-case.
std::string capitalizedWords(std::string_view text) {
    // Positions below count UTF-16 units, not bytes, because ICU stores text that way. The size is
    // narrowed to 32 bits for ICU.
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString result;
    int32_t i = 0;
    const int32_t length = source.length();
    while (i < length) {
        const UChar32 c = source.char32At(i);
        // A character outside the basic plane takes two units. Stepping by one would split it and
        // upper-case half a character.
        const int32_t width = U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            result.append(c);
            i += width;
            continue;
        }
        int32_t end = i;
        while (end < length && !u_isUWhiteSpace(source.char32At(end)))
            end += U16_LENGTH(source.char32At(end));
        // The root locale keeps the result independent of the user's language; Turkish rules, for
        // example, would turn "i" into a dotted capital. Case mapping may change a word's length,
        // which is harmless because the output goes to a separate string and the indexes refer
        // only to the source.
        icu::UnicodeString first = source.tempSubString(i, width);
        icu::UnicodeString rest = source.tempSubString(i + width, end - i - width);
        first.toUpper(icu::Locale::getRoot());
        rest.toLower(icu::Locale::getRoot());
        result.append(first).append(rest);
        i = end;
    }
    std::string out;
    result.toUTF8String(out);
    return out;
}

// Matches the whole name exactly, case included, so callers pass lower-cased names. "node" is
// found in the build list, "Node" or "node2" is not.
bool contains(const auto& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// These texts are shared by the healthy and the inconclusive ending of the ladder; a change here
// alters both.
constexpr std::string_view weakEvidenceDetail =
    "PulseVorix will not guess when the available evidence is weak.";
constexpr std::string_view recordWhileSlowTitle = "Record while the slowdown is happening";
constexpr std::string_view longerCaptureDetail =
    "A longer capture can improve attribution without changing the computer.";

} // namespace

// Rejected values leave the divisor as well as the sum, so a list of 1, NaN and 3 averages 2. Zero
// is a valid reading and does count.
std::optional<double> DiagnosticEngine::average(const std::vector<double>& values) {
    double sum = 0;
    std::size_t n = 0;
    for (double v : values) {
        if (!finiteNonNegative(v)) continue;
        sum += v;
        ++n;
    }
    if (n == 0) return std::nullopt;
    return sum / static_cast<double>(n);
}

// The comparison also formats a change and zero through this function and treats equal text as
// unchanged. Its rounding therefore decides which small changes are reported there.
std::string DiagnosticEngine::formatCores(double cores) {
    return display::localizedFixed(cores, 1, display::currentNumberLocale());
}

// Dividing by all samples makes short bursts small: a process using 2.0 cores in one of four
// samples averages 0.5. Rows with the same name in one sample add up, so two workers at 0.4 each
// count as 0.8. An empty list returns no entries, and the division never runs.
std::vector<std::pair<std::string, double>>
DiagnosticEngine::averageProcessCPU(const std::vector<const SystemSample*>& samples) {
    std::vector<std::pair<std::string, double>> totals;
    // Holds positions in the totals rather than pointers, because the vector may move its elements
    // as it grows.
    std::unordered_map<std::string, std::size_t> index;
    // Names repeat across samples; lower-case each distinct raw name once.
    std::unordered_map<std::string, std::string> lowered;
    for (const SystemSample* s : samples) {
        for (const ProcessObservation& row : s->processes) {
            // Skipping a row does not remove its sample from the divisor, so an unreadable process
            // counts as zero for that sample.
            if (!finiteNonNegative(row.cpuCores)) continue;
            auto known = lowered.find(row.name);
            if (known == lowered.end()) known = lowered.emplace(row.name, text::lowercased(row.name)).first;
            auto [it, inserted] = index.try_emplace(known->second, totals.size());
            if (inserted) totals.emplace_back(known->second, 0.0);
            totals[it->second].second += row.cpuCores;
        }
    }
    const auto n = static_cast<double>(samples.size());
    for (auto& [name, total] : totals)
        total /= n;
    return totals;
}

// The two extremes are gathered independently, which is why the text warns that they may come from
// different samples. A headroom of 0.05 is shown as 5%.
std::string DiagnosticEngine::memoryNowDetail(std::optional<double> lowestHeadroom,
                                              std::optional<std::uint64_t> highestSwap) {
    const std::string h =
        lowestHeadroom ? std::to_string(display::roundedInteger(*lowestHeadroom * 100)) + "% memory headroom"
                       : std::string("memory headroom unavailable");
    const std::string s = highestSwap ? display::byteCount(display::cappedByteCount(*highestSwap)) + " swap"
                                      : std::string("swap unavailable");
    return "Lowest estimated headroom: " + h + ". Peak allocated swap: " + s +
           ". These may occur in different samples.";
}

// Underscores must become spaces before the capitalising step, which splits words at whitespace
// only. A hyphen does not start a new word: "foo-bar" becomes "Foo-bar".
std::string DiagnosticEngine::displayName(std::string_view lowerCasedName) {
    if (lowerCasedName == "node") return "Node";
    std::string spaced(lowerCasedName);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return capitalizedWords(spaced);
}

DiagnosticReport DiagnosticEngine::analyze(const DiagnosticCapture& capture) const {
    std::size_t withIncident = 0;
    for (const SystemSample& s : capture.samples)
        if (s.incident) ++withIncident;
    // One incident sample is not enough to switch paths; such a capture goes through the ordinary
    // rules below. This test comes before the CPU filter, so incident samples count even without a
    // CPU reading.
    if (withIncident >= 2) return incidentReport(capture);

    Samples usable;
    std::vector<double> series;
    for (const SystemSample& s : capture.samples) {
        // A sample without a usable CPU reading is left out of every later statistic too,
        // including its headroom, swap and thermal values.
        if (!s.usedCPUCores || !finiteNonNegative(*s.usedCPUCores)) continue;
        // The pointers refer into the caller's capture, which must stay unchanged while the rules
        // run. The two lists grow together, so equal positions describe the same sample.
        usable.push_back(&s);
        series.push_back(*s.usedCPUCores);
    }

    // Besides refusing a claim, this return guarantees a non-empty series for the maximum and the
    // mean below. The evidence here covers the whole capture, since the usable samples may be
    // none.
    if (usable.size() < 2) {
        return DiagnosticReport(
            capture,
            DiagnosticFinding{
                .kind = FindingKind::inconclusive,
                .verdict = "The recording was too short to diagnose.",
                .summary = "At least two usable samples are required before PulseVorix will make a claim.",
                .nowTitle = "Not enough evidence",
                .nowDetail = "The capture ended before a stable pattern could be measured.",
                .whyTitle = "A single measurement cannot distinguish a spike from a sustained slowdown.",
                .whyDetail =
                    "Unavailable evidence lowers confidence instead of being filled with an estimate.",
                .nextTitle = "Run the check again",
                .nextDetail = "Keep PulseVorix open until the recording finishes.",
                .confidence = FindingConfidence::low,
                .evidence = evidenceItems(capture.samples)},
            std::move(series));
    }

    // Statistics over the usable samples.
    const double peak = *std::max_element(series.begin(), series.end());
    // The series was filtered on entry, so no reading needs checking again and the divisor is at
    // least 2.
    double sum = 0;
    for (double v : series)
        sum += v;
    const double mean = sum / static_cast<double>(series.size());

    const auto averages = averageProcessCPU(usable);
    // Points into the averages list, which is not modified afterwards.
    const std::pair<std::string, double>* top = nullptr;
    double buildLoad = 0, indexingLoad = 0;
    std::string indexers; // the file indexers seen at work, in the order first seen
    for (const auto& entry : averages) {
        // The strict comparison gives a tie to the name seen first.
        if (top == nullptr || entry.second > top->second) top = &entry;
        // Tools are added together: node at 0.6 and java at 0.5 give 1.1, which passes the build
        // limit although neither reaches the single-process limit of 0.75.
        if (contains(buildProcessNames, entry.first)) buildLoad += entry.second;
        // An indexer that is present but idle is not named in the report.
        if (entry.second > 0 && ProcessCatalog::isFileIndexer(entry.first)) {
            indexingLoad += entry.second;
            indexers += (indexers.empty() ? "" : ", ") + entry.first;
        }
    }

    std::optional<double> lowest;
    std::optional<std::uint64_t> highestSwap;
    std::size_t lowSamples = 0, swapOutSamples = 0;
    // Cleared when even one usable sample lacks valid headroom, swap or a thermal reading. It then
    // blocks the build-load and healthy findings; the thermal, memory and process rules ignore it.
    bool complete = true;
    for (const SystemSample* s : usable) {
        if (validHeadroom(s->memoryHeadroomRatio)) {
            const double r = *s->memoryHeadroomRatio;
            if (!lowest || r < *lowest) lowest = r;
        } else {
            complete = false;
        }
        if (s->memoryHeadroomRatio && finiteNonNegative(*s->memoryHeadroomRatio) &&
            *s->memoryHeadroomRatio < lowHeadroom)
            ++lowSamples;
        if (s->swapUsedBytes) {
            if (!highestSwap || *s->swapUsedBytes > *highestSwap) highestSwap = s->swapUsedBytes;
        } else {
            complete = false;
        }
        if (s->thermal == ThermalCondition::unavailable) complete = false;
        // This count only chooses a sentence in the memory finding. A missing rate neither clears
        // completeness nor blocks a rule.
        if (s->memory && s->memory->swapOutBytesPerSecond &&
            std::isfinite(*s->memory->swapOutBytesPerSecond) && *s->memory->swapOutBytesPerSecond > 0)
            ++swapOutSamples;
    }
    const ThermalCondition worst = worstThermal(usable);
    // Built once from the usable samples and moved into whichever finding is returned.
    std::vector<EvidenceItem> evidence = evidenceItems(usable);

    // Moves the series out, so it may run only once per analysis. Each call below is part of a
    // return statement, which keeps that true.
    auto report = [&](DiagnosticFinding f) {
        return DiagnosticReport(capture, std::move(f), std::move(series));
    };

    // Thermal state is tested first and needs only one serious or critical sample, so it outranks
    // low memory or a busy process in the same recording.
    if (worst == ThermalCondition::serious || worst == ThermalCondition::critical) {
        return report(DiagnosticFinding{
            .kind = FindingKind::thermalPressure,
            .verdict = "Linux reported significant thermal pressure.",
            .summary = "Linux reported thermal pressure during this check.",
            .nowTitle = "Thermal pressure warrants attention",
            .nowDetail = std::string("The system entered ") +
                         (worst == ThermalCondition::critical ? "critical" : "serious") +
                         " thermal state during the recording.",
            .whyTitle = "Linux reduces available performance when temperatures stay high.",
            .whyDetail = "The recording proves thermal pressure, but not which physical condition caused it.",
            .nextTitle = "Let the computer cool and verify again",
            .nextDetail = "Keep airflow clear and repeat the same check before changing software.",
            .confidence = FindingConfidence::high,
            .evidence = std::move(evidence)});
    }

    // At least half of the usable samples must be low, and at least two. With five usable samples,
    // two low ones fail (4 < 5) and three pass (6 ≥ 5). With only two, one would meet the half, so
    // the fixed minimum demands both.
    if (lowSamples >= 2 && 2 * lowSamples >= usable.size()) {
        return report(DiagnosticFinding{
            .kind = FindingKind::memoryPressure,
            .verdict = "Available memory headroom stayed low.",
            .summary = "Repeated estimates showed little available memory; this is not itself proof "
                       "of a slowdown.",
            .nowTitle = "Low estimated memory headroom",
            .nowDetail = memoryNowDetail(lowest, highestSwap),
            .whyTitle = swapOutSamples >= 2 ? "Swap-out activity was also observed."
                                            : "Active paging was not established by this capture.",
            .whyDetail = "Allocated swap is not evidence of current paging. Check memory pressure and "
                         "resource trends before closing an app.",
            .nextTitle = "Close one unneeded heavy app",
            .nextDetail = "Then run the same check again to confirm memory headroom improves.",
            .confidence = FindingConfidence::medium,
            .evidence = std::move(evidence)});
    }

    // Stands before the process rule so that a busy build tool is described as development work.
    // If the evidence is incomplete or the peak is under 1.5, the same tool can still be reported
    // below: an average of 1.2 with a peak of 1.4 becomes a process finding.
    if (buildLoad >= buildLoadCores && peak >= buildPeakCores && complete) {
        return report(DiagnosticFinding{
            .kind = FindingKind::temporaryBuildLoad,
            .verdict = "Development tools are using CPU.",
            .summary = "Recognized development executables were active; their task and impact are not proven "
                       "by process names.",
            .nowTitle = "Development tools averaged " + formatCores(buildLoad) + " CPU cores",
            .nowDetail = "The load was concentrated in development processes during this " +
                         ReportTexts::durationAdjective(capture) + " check.",
            .whyTitle = "A build, server or other development task may explain this activity.",
            .whyDetail =
                std::string("Executable names do not establish which task is running.") +
                (indexingLoad >= indexingNoticeCores
                     ? " File indexing processes (" + indexers +
                           ") were also observed; their activity is not attributed to this workload."
                     : ""),
            .nextTitle = "Review the development workload",
            .nextDetail = "Run Verify again afterward. PulseVorix has made no changes.",
            .confidence = FindingConfidence::medium,
            .evidence = std::move(evidence)});
    }

    // The average covers every process sharing the name, which is why the summary speaks of
    // processes and not of one process.
    if (top != nullptr && top->second >= processAverageCores && peak >= processPeakCores) {
        const std::string d = displayName(top->first);
        return report(DiagnosticFinding{
            .kind = FindingKind::processLoad,
            .verdict = d + " is doing most of the work.",
            .summary = "Processes sharing this executable name were a major CPU contributor during the "
                       "recording.",
            .nowTitle = d + " averaged " + formatCores(top->second) + " CPU cores",
            .nowDetail = "System CPU peaked at " + formatCores(peak) + " cores.",
            .whyTitle = "Sustained CPU work was observed in " + d + ".",
            .whyDetail = "The capture identifies the contributor, but cannot prove whether its current task "
                         "is expected.",
            .nextTitle = "Review " + d + " before quitting it",
            .nextDetail = "Save active work first, then compare another recording if you choose to quit it.",
            .confidence = FindingConfidence::medium,
            .evidence = std::move(evidence)});
    }

    // The lowest headroom is tested for presence before it is read. A mean of 0.6 cores with a
    // lowest headroom of 0.12 is not calm and ends as inconclusive.
    const bool calm = lowest && complete && mean < calmMeanCores && *lowest >= calmHeadroom;
    const std::string averageDetail = "Average system use was " + formatCores(mean) + " CPU cores.";
    if (calm) {
        return report(DiagnosticFinding{
            .kind = FindingKind::healthy,
            .verdict = "No sustained resource pressure was captured.",
            .summary = "CPU stayed low, estimated memory headroom remained available and no serious "
                       "thermal state was observed.",
            .nowTitle = "This check stayed calm",
            .nowDetail = averageDetail,
            .whyTitle = "The slowdown may have ended before the recording began.",
            .whyDetail = std::string(weakEvidenceDetail),
            .nextTitle = std::string(recordWhileSlowTitle),
            .nextDetail = std::string(longerCaptureDetail),
            .confidence = FindingConfidence::medium,
            .evidence = std::move(evidence)});
    }
    // Last step of the ladder, reached when no rule above held. It has no condition, so every
    // capture ends with a report.
    return report(DiagnosticFinding{
        .kind = FindingKind::inconclusive,
        .verdict = "The cause is not clear yet.",
        .summary = "The recording saw activity, but no single cause met the evidence threshold.",
        .nowTitle = "Activity was mixed across the recording",
        .nowDetail = averageDetail,
        .whyTitle = "Several small contributors can feel slow without one dominant fault.",
        .whyDetail = std::string(weakEvidenceDetail),
        .nextTitle = std::string(recordWhileSlowTitle),
        .nextDetail = std::string(longerCaptureDetail),
        .confidence = FindingConfidence::low,
        .evidence = std::move(evidence)});
}

// Takes its wording from the root-cause analysis instead of the threshold rules. No minimum of CPU
// readings applies here, so the series may be empty.
DiagnosticReport DiagnosticEngine::incidentReport(const DiagnosticCapture& capture) const {
    RootCauseAnalysis analysis = RootCauseAnalysis::analyze(capture);
    std::set<CauseAssessment::ID> observed;
    for (const CauseAssessment& a : analysis.assessments)
        if (a.status == CauseAssessment::Status::observed) observed.insert(a.id);

    using ID = CauseAssessment::ID;
    // Thermal wins when several causes were observed, as in the ordinary ladder. An observed cause
    // outside these three leaves the kind inconclusive.
    const FindingKind kind = observed.contains(ID::thermal) ? FindingKind::thermalPressure
                             : observed.contains(ID::pressure) || observed.contains(ID::memory)
                                 ? FindingKind::memoryPressure
                                 : FindingKind::inconclusive;
    // Depends on whether anything was observed, not on the kind, so an inconclusive finding can
    // still carry medium confidence.
    const FindingConfidence confidence =
        observed.empty() ? FindingConfidence::low : FindingConfidence::medium;

    // Each match replaces the previous one, so the last sample with hardware evidence supplies all
    // three readings. A value missing there is not looked up in earlier samples.
    const HardwareEvidence* hardware = nullptr;
    for (const SystemSample& s : capture.samples)
        if (s.incident && s.incident->hardware) hardware = &*s.incident->hardware;

    // A reading that is not a finite number is no reading, and is written as unavailable like a missing one.
    const auto finite = [](const std::optional<double>& v) { return v && std::isfinite(*v); };
    std::string c = "unavailable", g = "unavailable", f = "unavailable";
    if (hardware != nullptr) {
        if (finite(hardware->cpuSensorMaximumCelsius))
            c = display::fixed(*hardware->cpuSensorMaximumCelsius, 1) + "°C";
        if (finite(hardware->gpuUtilizationPercent))
            g = display::fixed(*hardware->gpuUtilizationPercent, 0) + "%";
        if (hardware->fans) {
            f.clear();
            // Fans are joined in recorded order, and a fan without a finite speed keeps its place,
            // for example "A: 1200 RPM; B: unavailable".
            for (std::size_t i = 0; i < hardware->fans->size(); ++i) {
                const FanEvidence& fan = (*hardware->fans)[i];
                if (i > 0) f += "; ";
                f += fan.name + ": " +
                     (finite(fan.rpm) ? display::fixed(*fan.rpm, 0) + " RPM" : "unavailable");
            }
        }
    }

    // The headline and the other analysis texts are taken before the analysis itself is moved into
    // the report at the end; that order must stay.
    const std::string headline = analysis.headline();
    DiagnosticFinding result = DiagnosticFinding{
        .kind = kind,
        .verdict = headline,
        .summary = analysis.conclusion,
        .nowTitle =
            capture.marker ? "Evidence around your slow moment" : "Measured resources during this check",
        .nowDetail = "Latest CPU sensor maximum: " + c + ". GPU: " + g + ". Fans: " + f + ".",
        .whyTitle = headline,
        .whyDetail = analysis.conclusion,
        .nextTitle = "Narrow the cause with a comparable check",
        .nextDetail = analysis.nextCheck,
        .confidence = confidence,
        .evidence = evidenceItems(capture.samples)};

    // Collects CPU readings from all samples, not only those with incident evidence, under the
    // same validity test as the ordinary path.
    std::vector<double> series;
    for (const SystemSample& s : capture.samples)
        if (s.usedCPUCores && finiteNonNegative(*s.usedCPUCores)) series.push_back(*s.usedCPUCores);
    return DiagnosticReport(capture, std::move(result), std::move(series), std::move(analysis));
}

} // namespace pv
