/*
 * Judges one capture with a set of independent rules, then words a conclusion, a next check,
 * contributors, coverage and limits from their results. analyze selects the in-window samples and
 * passes their number n to the rules as the common denominator; each rule that tests for a signal
 * counts readable and positive readings and turns them into a status. Five rules run for any
 * capture, the others only when the samples carry responsiveness or incident evidence. The
 * conclusion is chosen after both the assessments and the contributors exist. headline works later
 * from the finished result alone, so it needs the stored assessments and the selected-process
 * flag.
 */
#include "diagnosis/root_cause_analysis.hpp"

#include "common/saturating.hpp"

#include "common/display_format.hpp"
#include "common/text.hpp"
#include "diagnosis/capture_window.hpp"
#include "diagnosis/reading_checks.hpp"
#include "records/responsiveness_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pv {
namespace {

using Status = CauseAssessment::Status;
using ID = CauseAssessment::ID;
using Samples = std::vector<const SystemSample*>;

// Compared with strictly below, so a headroom of exactly 8 percent is not low.
constexpr double memoryLowHeadroom = 0.08;
// An absolute amount, independent of how many CPUs the machine has; a reading of exactly one core
// counts as busy.
constexpr double cpuBusyCores = 1.0;
// Compared with strictly below, so exactly this many free bytes is not yet low.
constexpr std::int64_t diskReviewBytes = 21474836480; // 20 GiB
constexpr double slowReplyMilliseconds = 100;
constexpr double monitorDelayMilliseconds = 100;
constexpr double gpuBusyPercent = 70;
// A share of the fan's own reported maximum: 1800 RPM counts as high for a fan that reports 2000,
// but not for one that reports 5000.
constexpr double fanHighFraction = 0.9;
// Applies to the sum of reads and writes over all workloads of one observation, not to a single
// process.
constexpr double ioHeavyBytesPerSecond = 52428800; // 50 MiB/s
// A total over the whole window, not a rate, so a longer recording reaches it more easily.
constexpr std::int64_t launchesObserved = 20;
// Counted in user-visible characters rather than bytes, which keeps an accented letter or an emoji
// in one piece.
constexpr std::size_t legacyNameLength = 100;

std::string count(std::int64_t n) {
    return std::to_string(n);
}

// `n` with its noun, in the singular for exactly one.
std::string counted(std::int64_t n, std::string_view singular, std::string_view plural) {
    // The clamp is needed because a negative number cast to unsigned would print as a huge count.
    return display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)), singular, plural);
}

// Averages and peaks share this format, so the same reading looks alike in an assessment and in a
// contributor line.
std::string twoDecimals(double v) {
    return display::fixed(v, 2);
}

// Expects a value that is already in percent. Rules that hold a ratio multiply by 100 first:
// 0.0731 is passed as 7.31 and prints "7.31%".
std::string percent(double v) {
    return display::fixed(v, 2) + "%";
}

std::string orUnavailable(const std::optional<std::string>& text) {
    return text ? *text : std::string("unavailable");
}

// The shared status rule: a failed test is insufficient with fewer than two readings or fewer than 80 % of
// the in-window samples readable, otherwise not observed.
Status status(bool observed, std::int64_t readable, std::int64_t n) {
    // A positive test wins before coverage is looked at, so one hot reading among ten samples is
    // observed even if the other nine were unreadable.
    if (observed) return Status::observed;
    // The 80 percent test in whole numbers, without rounding. With ten samples, 7 readable give 35
    // < 40 and are insufficient, while 8 give 40 and pass. An empty window has no readings and is
    // insufficient too.
    if (readable < 2 || 5 * readable < 4 * n) return Status::insufficient;
    return Status::notObserved;
}

// Needs at least two hits and at least half of all samples, unreadable ones included. Of five
// samples, 3 hits pass (6 >= 5) and 2 fail (4 < 5); a single sample can never pass.
bool repeated(std::int64_t c, std::int64_t n) {
    return c >= 2 && 2 * c >= n;
}

using diagnosis::finiteNonNegative;
using diagnosis::validHeadroom;

// Copies the fixed title and limitation into the assessment and moves the evidence text, which the
// callers build as a temporary or copy from a summary.
CauseAssessment make(ID id, std::string_view title, Status s, std::string evidence,
                     std::string_view limitation) {
    return CauseAssessment{.id = id,
                           .title = std::string(title),
                           .status = s,
                           .evidence = std::move(evidence),
                           .limitation = std::string(limitation)};
}

// --- The five rules every capture has ---------------------------------------------------------------

CauseAssessment thermalRule(const Samples& samples, std::int64_t n) {
    // Elevated readings are a subset of the readable ones; a sample with an unavailable state adds
    // to neither and lowers the coverage.
    std::int64_t readable = 0, elevated = 0;
    for (const SystemSample* s : samples) {
        if (s->thermal == ThermalCondition::unavailable) continue;
        ++readable;
        // Comparing ranks takes in serious and whatever ranks above it, without naming each state.
        if (thermalRank(s->thermal) >= thermalRank(ThermalCondition::serious)) ++elevated;
    }
    // One elevated sample is enough for this rule; it does not have to be repeated.
    return make(ID::thermal, "Thermal pressure", status(elevated >= 1, readable, n),
                "Serious or critical state in " + count(elevated) + "/" + count(n) + " samples; " +
                    count(readable) + " readable.",
                "Thermal state does not identify the physical cause or prove it caused the reported delay.");
}

// Counts low ratios and keeps the smallest one. The minimum is shown even when the low readings
// are too few for the signal to be observed.
CauseAssessment memoryRule(const Samples& samples, std::int64_t n) {
    std::int64_t readable = 0, low = 0;
    std::optional<double> minimum;
    for (const SystemSample* s : samples) {
        if (!s->memoryHeadroomRatio) continue;
        const double r = *s->memoryHeadroomRatio;
        // A ratio outside 0 to 1 is dropped before the minimum is updated, so a bad reading cannot
        // show up as the lowest headroom.
        if (!validHeadroom(r)) continue;
        ++readable;
        if (r < memoryLowHeadroom) ++low;
        if (!minimum || r < *minimum) minimum = r;
    }
    return make(
        ID::memory, "Memory headroom", status(repeated(low, n), readable, n),
        count(low) + "/" + count(n) + " samples below 8% estimated headroom; minimum " +
            (minimum ? percent(*minimum * 100) : std::string("unavailable")) + ".",
        "Available-memory headroom is an estimate, not the Linux memory-pressure signal or proof of a leak.");
}

// Uses the rate of swap-out, not the amount of swap in use. Memory that was swapped out earlier
// and merely stays there does not trigger it.
CauseAssessment pagingRule(const Samples& samples, std::int64_t n) {
    std::int64_t readable = 0, positive = 0;
    for (const SystemSample* s : samples) {
        if (!s->memory || !s->memory->swapOutBytesPerSecond) continue;
        const double r = *s->memory->swapOutBytesPerSecond;
        if (!finiteNonNegative(r)) continue;
        // A rate of zero is a real reading and counts as readable. That separates "no paging seen"
        // from "paging not measured".
        ++readable;
        if (r > 0) ++positive;
    }
    return make(ID::paging, "Active swap-out", status(repeated(positive, n), readable, n),
                "Positive swap-out in " + count(positive) + "/" + count(n) + " samples; " +
                    counted(readable, "readable rate sample", "readable rate samples") + ".",
                "Allocated swap is not active paging. Swap-out can contribute to delay, but no latency "
                "correlation was measured.");
}

CauseAssessment cpuRule(const Samples& samples, std::int64_t n) {
    // The readings are kept because the average divides each by the final count, which is known
    // only after the loop.
    std::vector<double> readings;
    readings.reserve(samples.size());
    std::int64_t busy = 0;
    std::optional<double> peak;
    for (const SystemSample* s : samples) {
        if (!s->usedCPUCores || !finiteNonNegative(*s->usedCPUCores)) continue;
        const double c = *s->usedCPUCores;
        readings.push_back(c);
        if (c >= cpuBusyCores) ++busy;
        if (!peak || c > *peak) peak = c;
    }
    // The average is taken over readable samples, whereas the busy test below is taken over all n.
    const auto readable = static_cast<std::int64_t>(readings.size());
    // The average adds each reading divided by the count, as the contributor averages do, so that both
    // round alike at a two-decimal boundary (ten readings of 1.625 average to 1.63, not 1.62).
    std::optional<std::string> average;
    if (readable > 0) {
        double mean = 0;
        for (double c : readings)
            mean += c / static_cast<double>(readable);
        average = twoDecimals(mean);
    }
    // The text is built only from a present value, so a capture without readings says
    // "unavailable" rather than 0.00.
    const std::optional<std::string> peakText = peak ? std::optional(twoDecimals(*peak)) : std::nullopt;
    // With ten samples of which only four are readable, four busy ones are not repeated (8 < 10),
    // and the coverage test then makes the status insufficient.
    return make(ID::cpu, "CPU work", status(repeated(busy, n), readable, n),
                "Average " + orUnavailable(average) + " cores; peak " + orUnavailable(peakText) + "; " +
                    count(readable) + "/" + count(n) + " readable samples. " + count(busy) + "/" + count(n) +
                    " samples at or above one core; the rule requires at least half the samples and at least "
                    "two observations.",
                "One core of activity is not whole-machine saturation. A blocked app can be slow while total "
                "CPU is low.");
}

// Tracks the lowest free space seen in the window. Absent and negative values are skipped before
// the minimum is updated.
CauseAssessment diskRule(const Samples& samples, std::int64_t n) {
    std::int64_t readable = 0;
    std::optional<std::int64_t> minimum;
    for (const SystemSample* s : samples) {
        if (!s->diskFreeBytes || *s->diskFreeBytes < 0) continue;
        ++readable;
        if (!minimum || *s->diskFreeBytes < *minimum) minimum = *s->diskFreeBytes;
    }
    // One sample below the limit is enough, since the test looks at the minimum and not at how
    // often it was reached.
    const bool low = minimum && *minimum < diskReviewBytes;
    return make(
        ID::disk, "Disk capacity", status(low, readable, n),
        "Minimum free space: " + (minimum ? display::byteCount(*minimum) : std::string("unavailable")) +
            "; " + count(readable) + "/" + count(n) + " readable samples.",
        "Below 20 GiB is a capacity review threshold, not proof of slow storage. Disk latency and "
        "throughput are not captured here.");
}

// --- The two responsiveness rules ------------------------------------------------------------------

CauseAssessment appResponseRule(const DiagnosticCapture& capture, const Samples& samples, std::int64_t n) {
    // The reply counts and the evidence text come from this summary of the capture; only the slow
    // replies are counted here.
    const ResponsivenessSummary summary = ResponsivenessSummary::analyze(capture);
    std::int64_t slowReplies = 0;
    for (const SystemSample* s : samples) {
        if (!s->responsiveness || !s->responsiveness->appProbe) continue;
        const AppResponseProbe& probe = *s->responsiveness->appProbe;
        // The time is tested for presence before it is compared, so a reply without a recorded
        // time cannot count as slow.
        if (probe.status == AppResponseProbe::Status::replied && probe.milliseconds &&
            *probe.milliseconds >= slowReplyMilliseconds)
            ++slowReplies;
    }
    // Needs two slow replies or two unanswered requests. One of each is not enough, because the
    // two counts are not added together.
    const bool observed = slowReplies > 1 || summary.noReplyCount > 1;
    // The number of replies serves as the readable count. With none, and fewer than two unanswered
    // requests, the status is insufficient instead of "not observed".
    return make(
        ID::appResponse, "Last-used app service response", status(observed, summary.replyCount, n),
        summary.details,
        "100 ms is an investigation threshold for an accessibility (AT-SPI) request, not an input-latency "
        "standard. Messaging failures are not proof of a hang; a quick reply does not prove rendering "
        "is fast.");
}

// Concerns this program's own main thread. Readability comes from the heartbeat count and delay
// from the recorded maximum, two fields that are tested separately.
CauseAssessment monitorResponseRule(const Samples& samples, std::int64_t n) {
    std::int64_t readable = 0, delayed = 0;
    for (const SystemSample* s : samples) {
        if (!s->responsiveness) continue;
        const ResponsivenessEvidence& r = *s->responsiveness;
        if (r.heartbeatCount > 0) ++readable;
        // A delay that is not a finite number is no reading, so it never counts as delayed.
        if (r.heartbeatMaximumMilliseconds && std::isfinite(*r.heartbeatMaximumMilliseconds) &&
            *r.heartbeatMaximumMilliseconds >= monitorDelayMilliseconds)
            ++delayed;
    }
    // A single delayed window is enough to be observed.
    return make(ID::monitorResponse, "PulseVorix main-thread response", status(delayed >= 1, readable, n),
                counted(delayed, "recorded window", "recorded windows") +
                    " contained a main-thread acknowledgement delayed by at least 100 ms.",
                "Only PulseVorix's main thread is measured. Its own work or scheduling can delay it; this "
                "cannot establish whole-machine or other-app responsiveness.");
}

// --- The five incident rules -------------------------------------------------------------------------

using Incidents = std::vector<const IncidentSampleEvidence*>;

// Here and in the next three rules n still counts all in-window samples, so samples without
// incident evidence reduce the coverage and make a signal harder to call repeated.
CauseAssessment pressureRule(const Incidents& incidents, std::int64_t n) {
    std::int64_t readable = 0, elevated = 0;
    bool critical = false;
    for (const IncidentSampleEvidence* i : incidents) {
        // A level that matches none of the three branches is not counted as readable.
        const auto level = i->pressureLevel();
        if (level == MemoryPressureLevel::normal) {
            ++readable;
        } else if (level == MemoryPressureLevel::warning) {
            ++readable;
            ++elevated;
        } else if (level == MemoryPressureLevel::critical) {
            ++readable;
            ++elevated;
            critical = true;
        }
    }
    // Warnings must be repeated, but one critical reading is enough by itself.
    return make(ID::pressure, "Linux memory pressure", status(repeated(elevated, n) || critical, readable, n),
                "Warning/critical in " + count(elevated) + "/" + count(n) + " observations.",
                "This is the OS pressure signal. It still needs correlation with the reported delay.");
}

// The same pattern as the memory rule: validate, count, keep the extreme, then ask for repetition.
// A single spike to 100 percent shows as the peak but does not make the signal observed.
CauseAssessment gpuRule(const Incidents& incidents, std::int64_t n) {
    std::int64_t readable = 0, busy = 0;
    std::optional<double> peak;
    for (const IncidentSampleEvidence* i : incidents) {
        if (!i->hardware || !i->hardware->gpuUtilizationPercent) continue;
        const double g = *i->hardware->gpuUtilizationPercent;
        // Idle at zero percent is a valid reading; only values outside the percentage range are
        // dropped.
        if (!std::isfinite(g) || g < 0 || g > 100) continue;
        ++readable;
        if (g >= gpuBusyPercent) ++busy;
        if (!peak || g > *peak) peak = g;
    }
    return make(ID::gpu, "GPU device activity", status(repeated(busy, n), readable, n),
                "At least 70% in " + count(busy) + "/" + count(n) + " observations; peak " +
                    (peak ? percent(*peak) : std::string("unavailable")) + ".",
                "Driver utilization is activity, not proof of rendering latency or which app caused it. "
                "Hardware coverage varies.");
}

// Reduces each observation to its fastest fan relative to that fan's maximum, so a machine with
// many fans does not count more than once per observation.
CauseAssessment fansRule(const Incidents& incidents, std::int64_t n) {
    std::int64_t readable = 0, high = 0;
    std::optional<double> largest;
    for (const IncidentSampleEvidence* i : incidents) {
        if (!i->hardware || !i->hardware->fans) continue;
        std::optional<double> reading;
        for (const FanEvidence& fan : *i->hardware->fans) {
            if (!fan.rpm || !fan.maximumRPM) continue;
            const double rpm = *fan.rpm, maximum = *fan.maximumRPM;
            // Both numbers must be usable. The test on the maximum also prevents a division by
            // zero and, in its negated form, would reject a value that is not a number.
            if (!std::isfinite(rpm) || !std::isfinite(maximum) || rpm < 0 || !(maximum > 0)) continue;
            // With fans at 1800 of 2000 and 1500 of 5000 RPM the fractions are 0.9 and 0.3, and
            // the observation is judged by 0.9.
            const double fraction = rpm / maximum;
            if (!reading || fraction > *reading) reading = fraction;
        }
        // No fan had both a usable speed and a usable maximum, so the observation is not readable.
        if (!reading) continue;
        ++readable;
        if (*reading >= fanHighFraction) ++high;
        if (!largest || *reading > *largest) largest = reading;
    }
    return make(
        ID::fans, "Measured fan speed", status(repeated(high, n), readable, n),
        "Highest recorded fraction of each fan's reported maximum: " +
            (largest ? percent(*largest * 100) : std::string("unavailable")) + ".",
        "RPM is measured separately for each fan. A reported maximum and loudness do not establish the "
        "source of heat.");
}

CauseAssessment ioRule(const Incidents& incidents, std::int64_t n) {
    std::int64_t readable = 0, heavy = 0;
    // Lower than any throughput, so the first observation always replaces it.
    double peak = -std::numeric_limits<double>::infinity();
    for (const IncidentSampleEvidence* i : incidents) {
        double throughput = 0;
        bool anyRate = false;
        for (const WorkloadEvidence& w : i->workloads) {
            // A rate that is not finite or is negative is no reading: it neither adds to the throughput
            // nor makes the incident readable, and it cannot cancel another workload's rate.
            const auto rate = [](const std::optional<double>& r) {
                return r && finiteNonNegative(*r) ? r : std::nullopt;
            };
            const std::optional<double> read = rate(w.readBytesPerSecond);
            const std::optional<double> written = rate(w.writtenBytesPerSecond);
            // One usable direction is enough to make the workload count; the missing one then adds
            // zero, which makes the sum a lower bound.
            if (!read && !written) continue;
            anyRate = true;
            throughput += read.value_or(0) + written.value_or(0);
        }
        if (anyRate) ++readable;
        // Judged on the sum of the observation: workloads at 30 and 25 MiB/s make it heavy at 55,
        // though neither reaches 50 alone.
        if (throughput >= ioHeavyBytesPerSecond) ++heavy;
        if (throughput > peak) peak = throughput;
    }
    return make(ID::io, "Recorded workload disk I/O", status(repeated(heavy, n), readable, n),
                "Peak retained workload throughput: " + display::byteRate(peak) + ".",
                "Throughput is not storage latency. Partial/omitted process reads make this a lower bound.");
}

CauseAssessment launchesRule(const Incidents& incidents) {
    std::int64_t arrivals = 0;
    for (const IncidentSampleEvidence* i : incidents)
        arrivals = saturatingAdd(arrivals, i->newlyObservedProcesses);
    // Arrivals are counted from every incident, so this rule is never short of evidence.
    return make(
        ID::launches, "Observed process arrivals",
        arrivals >= launchesObserved ? Status::observed : Status::notObserved,
        counted(arrivals, "newly observed process instance", "newly observed process instances") +
            " after the initial census.",
        "Polling is not an execution-event log. Arrivals can include previously unreadable processes; "
        "short-lived commands and tab-opening requests may be missed.");
}

// --- Contributors ------------------------------------------------------------------------------------

struct Family {
    // Comes from the first observation in which the family appears; later names for the same id
    // are ignored.
    std::string displayName;
    // A running average: each reading is added already divided by the number of samples.
    double cpu = 0;
    // The number of usable CPU readings, which tells a family that measured zero from one that was
    // never readable.
    std::int64_t readable = 0;
    // The largest value of any one observation, not a sum over time.
    std::uint64_t footprint = 0;
    // Stays empty until an observation yields a usable rate, so "unavailable" can be told from a
    // peak of zero.
    std::optional<double> io;
};

// Merges the workloads of all observations by id, ranks the families by CPU, memory and I/O, and
// writes one line for each family that leads in at least one of the three.
std::vector<std::string> familyLines(const Incidents& incidents, std::int64_t n) {
    std::vector<Family> families;
    // Maps an id to a position in the vector. Positions stay valid while the vector grows;
    // pointers to its elements would not.
    std::unordered_map<std::string, std::size_t> byID;
    // At least one, so the division below is defined even if n were zero.
    const double divisor = static_cast<double>(std::max<std::int64_t>(n, 1));
    for (const IncidentSampleEvidence* incident : incidents) {
        for (const WorkloadEvidence& w : incident->workloads) {
            // The current size is the position the new family takes if the id was not yet known;
            // for a known id the stored position is kept.
            auto [it, inserted] = byID.try_emplace(w.id, families.size());
            if (inserted) {
                Family f;
                f.displayName = w.name + (w.project ? " · " + *w.project : std::string());
                families.push_back(std::move(f));
            }
            // Taken only after the possible push_back, which can move the elements and would leave
            // an earlier reference dangling.
            Family& f = families[it->second];
            if (w.cpuCores && finiteNonNegative(*w.cpuCores)) {
                // Divides by all samples, so absence counts as zero: 2.0 cores in three of ten
                // samples average 0.60. That is why the averages are described as lower bounds.
                f.cpu += *w.cpuCores / divisor;
                ++f.readable;
            }
            // The footprint is preferred and resident memory stands in when it is absent, so one
            // family's peak may come from either measure.
            f.footprint = std::max(f.footprint, w.footprintBytes.value_or(w.residentBytes));
            if (w.readBytesPerSecond || w.writtenBytesPerSecond) {
                const double s = w.readBytesPerSecond.value_or(0) + w.writtenBytesPerSecond.value_or(0);
                if (finiteNonNegative(s)) f.io = std::max(f.io.value_or(0), s);
            }
        }
    }

    // Families with equal values keep the order in which they were first seen.
    auto ranked = [&](auto value, auto include, std::size_t keep) {
        // Sorts positions rather than families, so the three rankings can share the vector and be
        // compared by position when they are merged.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < families.size(); ++i)
            if (include(families[i])) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return value(families[a]) > value(families[b]);
        });
        if (order.size() > keep) order.resize(keep);
        return order;
    };
    const auto all = [](const Family&) { return true; };
    // The five CPU leaders come first, and a family using no CPU can be among them when there are
    // few.
    std::vector<std::size_t> chosen = ranked([](const Family& f) { return f.cpu; }, all, 5);
    // Memory and I/O leaders are appended only if not already chosen, so the list holds at most 5
    // + 3 + 3 = 11 families, each once. The I/O filter runs before the ranking, which lets the
    // value function dereference io.
    for (auto list : {ranked([](const Family& f) { return f.footprint; }, all, 3),
                      ranked([](const Family& f) { return *f.io; },
                             [](const Family& f) { return f.io && *f.io > 0; }, 3)})
        for (std::size_t i : list)
            if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);

    std::vector<std::string> lines;
    lines.reserve(chosen.size());
    for (std::size_t i : chosen) {
        const Family& f = families[i];
        // Without a usable reading the average is zero merely because nothing was added, so the
        // text says so instead of printing 0.00.
        const std::string cpuPart = f.readable == 0 ? std::string("CPU rate unavailable")
                                                    : twoDecimals(f.cpu) + " recorded cores/observation";
        const std::string ioPart =
            f.io ? display::byteRate(*f.io) + " peak recorded I/O" : std::string("I/O unavailable");
        lines.push_back(f.displayName + ": " + cpuPart + "; CPU readable in " + count(f.readable) + "/" +
                        count(n) + ", peak private/resident memory " +
                        display::byteCount(display::cappedByteCount(f.footprint)) + "; " + ioPart + ".");
    }
    return lines;
}

// Drops line breaks and ASCII controls from a process name and keeps its first 100 characters.
std::string legacyName(std::string_view name) {
    // The shared cleaner drops exactly these characters and keeps 120; the shorter cut of the same
    // filtered text is the same as cutting at 100 after filtering.
    const std::string cleaned = ForegroundEvidence::clean(name);
    // The cut comes after cleaning, so dropped control characters do not use up any of the 100.
    return std::string(text::prefixGraphemes(cleaned, legacyNameLength));
}

// Used for captures without incident evidence. Process rows carry no family id here, so the
// cleaned name is the grouping key, and different processes with the same name are merged.
std::vector<std::string> legacyLines(const Samples& samples, std::int64_t n) {
    struct Tally {
        double average = 0;
        std::int64_t presence = 0;
        // The largest possible index, which no sample has, so the first row of a name always
        // counts as a new presence.
        std::size_t lastSample = static_cast<std::size_t>(-1);
    };
    std::map<std::string, Tally> tallies;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        for (const ProcessObservation& row : samples[index]->processes) {
            // The row is skipped before its name is looked up, so a process with only bad readings
            // is not listed and does not count as present.
            if (!finiteNonNegative(row.cpuCores)) continue;
            std::string name = legacyName(row.name);
            // A name that is empty after cleaning cannot label a line and is dropped with its
            // load.
            if (name.empty()) continue;
            Tally& t = tallies[std::move(name)];
            // n is the size of the sample list, so it is at least one inside this loop. Two rows
            // of one name with 0.5 and 0.7 cores in one of two samples give 0.25 + 0.35 = 0.60,
            // present in 1/2.
            t.average += row.cpuCores / static_cast<double>(n);
            // A name counts once per sample, however many rows carry it.
            if (t.lastSample != index) {
                t.lastSample = index;
                ++t.presence;
            }
        }
    }
    std::vector<std::pair<std::string, Tally>> listed;
    // Names that used no CPU are left out. An empty list is therefore possible, and it changes
    // which CPU conclusion is chosen.
    for (auto& [name, tally] : tallies)
        if (std::isfinite(tally.average) && tally.average > 0) listed.emplace_back(name, tally);
    // The map already orders names by their bytes, which for UTF-8 is Unicode scalar order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.second.average > b.second.average; });
    if (listed.size() > 3) listed.resize(3);
    std::vector<std::string> lines;
    for (const auto& [name, tally] : listed)
        lines.push_back(name + ": " + twoDecimals(tally.average) + " recorded cores per sample; present in " +
                        count(tally.presence) + "/" + count(n) + " samples.");
    return lines;
}

// --- Conclusion, coverage and limitations --------------------------------------------------------------

bool isObserved(const std::vector<CauseAssessment>& assessments, ID id) {
    // A rule that did not run has no entry and counts as not observed, so callers can ask for any
    // id whatever the capture holds.
    for (const CauseAssessment& a : assessments)
        if (a.id == id) return a.status == Status::observed;
    return false;
}

// Returns the texts of the first condition that holds, so the order of the tests is the priority
// among signals seen together. It looks assessments up by id and does not depend on how they are
// sorted.
std::pair<std::string, std::string> conclusionAndNextCheck(const std::vector<CauseAssessment>& assessments,
                                                           bool hasContributors) {
    const auto observed = [&](ID id) { return isObserved(assessments, id); };
    if (observed(ID::thermal))
        return {
            "Thermal pressure was observed and may be limiting performance. Its underlying cause is not "
            "established.",
            "Keep airflow clear, allow cooling, then reproduce the same slow task and compare a recording of "
            "equal length. Check whether the task and thermal state both improve."};
    if (observed(ID::pressure))
        return {
            "Linux memory pressure was observed. Memory demand is a candidate contributor; the cause of your "
            "delay is not established.",
            "Review the recorded memory leaders and paging trends. After one reviewed change, repeat the "
            "same task and recording length; task responsiveness still needs verification."};
    if (observed(ID::gpu))
        return {
            "Repeated GPU activity was measured alongside the incident. It is a candidate heat or rendering "
            "contributor; app attribution and the cause of the delay are not established.",
            "Repeat the same slow action and compare GPU activity, measured fan RPM and the foreground app. "
            "Import a selected-app stack report if it hangs despite low CPU."};
    // Both signals are required. Low headroom alone is handled further down with a more cautious
    // text, because it is only an estimate.
    if (observed(ID::memory) && observed(ID::paging))
        return {
            "Low memory headroom and repeated swap-out activity were both observed in this recording. Memory "
            "demand is a candidate contributor, not a proven root cause.",
            "Review the Memory view for a growing or unneeded app. If you choose to close one, save work "
            "first and repeat the same task and recording length; compare both paging and actual task "
            "delay."};
    // The text speaks of named contributors, so it may be used only when the list has entries; the
    // next test takes the case without any.
    if (observed(ID::cpu) && hasContributors)
        return {
            "Repeated CPU work was captured. The named contributors explain recorded activity, but this does "
            "not yet prove why your task was slow.",
            "Reproduce the delay while watching the named contributors. After a reviewed pause or completion "
            "of one workload, repeat the same task and equal-length recording to test whether the delay "
            "changes."};
    if (observed(ID::cpu))
        return {
            "Repeated CPU work was captured, but no positive readable process rows identify its owner. The "
            "cause of your task delay is not established.",
            "Repeat the slow action with the Processes view open and include system processes if needed. "
            "Process inspection may be restricted; a targeted profiler may be needed to identify the "
            "owner."};
    // Shared by the three remaining results, which differ only in the next check. The cause is
    // left open even when low memory or low disk space was observed.
    std::string conclusion =
        "The root cause is not established by this recording. The assessment below shows "
        "exactly which signals were seen, absent at the rule threshold, or missing.";
    if (observed(ID::memory))
        return {conclusion,
                "Open Memory and check pressure and swap-rate trends while reproducing the delay; low "
                "headroom alone is not enough to justify stopping an app."};
    if (observed(ID::disk))
        return {conclusion, "Review storage ownership in Cellarwick before any cleanup. Reproduce the slow "
                            "operation to distinguish a capacity concern from an actual I/O delay."};
    return {conclusion,
            "For slow terminal opening, use Diagnose terminal startup. For another slow app, "
            "reproduce one specific action during a 2-minute check and inspect its process; network "
            "waits and app-internal blocking need targeted profiling."};
}

// Puts insufficient evidence ahead of signals that were not observed, so gaps in the recording
// appear before negative results.
int statusRank(Status s) {
    switch (s) {
    case Status::observed:
        return 0;
    case Status::insufficient:
        return 1;
    case Status::notObserved:
        return 2;
    }
    // Reached only by a value that is none of the enumerators; it sorts with the last group.
    return 2;
}

} // namespace

RootCauseAnalysis RootCauseAnalysis::analyze(const DiagnosticCapture& capture) {
    // The rules read this selection instead of capture.samples, so excluded samples do not enter
    // their counts.
    const Samples samples = diagnosis::windowSamples(capture);
    const auto n = static_cast<std::int64_t>(samples.size());

    // Points into the capture, so these are valid only during this call. The result holds text and
    // values of its own.
    Incidents incidents;
    bool anyResponsiveness = false;
    for (const SystemSample* s : samples) {
        if (s->incident) incidents.push_back(&*s->incident);
        if (s->responsiveness) anyResponsiveness = true;
    }

    RootCauseAnalysis result;
    std::vector<CauseAssessment>& a = result.assessments;
    a.push_back(thermalRule(samples, n));
    a.push_back(memoryRule(samples, n));
    a.push_back(pagingRule(samples, n));
    a.push_back(cpuRule(samples, n));
    a.push_back(diskRule(samples, n));
    // One sample with responsiveness evidence adds both rules. The readings it lacks then show as
    // insufficient coverage rather than as a missing entry.
    if (anyResponsiveness) {
        a.push_back(appResponseRule(capture, samples, n));
        a.push_back(monitorResponseRule(samples, n));
    }
    // The guard also matters to the launches rule, which has no insufficient status: without
    // incidents it would report zero arrivals as a finding.
    if (!incidents.empty()) {
        a.push_back(pressureRule(incidents, n));
        a.push_back(gpuRule(incidents, n));
        a.push_back(fansRule(incidents, n));
        a.push_back(ioRule(incidents, n));
        a.push_back(launchesRule(incidents));
    }
    // The sort is stable, so within one status the rules keep the order in which they were added
    // above.
    std::stable_sort(a.begin(), a.end(), [](const CauseAssessment& x, const CauseAssessment& y) {
        return statusRank(x.status) < statusRank(y.status);
    });

    // The two sources are never mixed. One incident in the window is enough to switch to families,
    // and samples without an incident then add nothing to the contributors.
    result.contributors = incidents.empty() ? legacyLines(samples, n) : familyLines(incidents, n);

    // Has to follow the contributors, because the CPU conclusion depends on whether any could be
    // named.
    auto [conclusion, nextCheck] = conclusionAndNextCheck(a, !result.contributors.empty());
    result.conclusion = std::move(conclusion);
    result.nextCheck = std::move(nextCheck);

    // Starts with a space because it is appended to two finished sentences, the coverage and the
    // limitations. Without a recorded process scope it stays empty and both end as they are.
    std::string scope;
    if (capture.processScope)
        scope =
            " " + capture.processScope->statement +
            " Readable process observations: " + count(capture.processScope->readableProcessSamples) +
            "; unavailable process observations: " + count(capture.processScope->unavailableProcessSamples) +
            ".";

    // This program's own peak load, shown so that a reader can judge how much the measuring itself
    // may have contributed.
    std::optional<double> observer;
    for (const SystemSample* s : samples)
        if (s->samplerCPUCores && finiteNonNegative(*s->samplerCPUCores) &&
            (!observer || *s->samplerCPUCores > *observer))
            observer = s->samplerCPUCores;
    // Whatever the window selection left out, as a difference: 20 recorded samples with 18
    // selected report 2 excluded.
    const auto excluded = static_cast<std::int64_t>(capture.samples.size()) - n;
    result.coverage = counted(n, "distinct in-window sample", "distinct in-window samples") + "; " +
                      counted(excluded, "invalid, duplicate or out-of-window sample",
                              "invalid, duplicate or out-of-window samples") +
                      " excluded. Peak recorded observer CPU (PulseVorix itself): " +
                      (observer ? twoDecimals(*observer) : std::string("unavailable")) + " cores." + scope;

    // Chosen by the same test as the contributors, so the limits describe the source that the
    // lines above really came from.
    result.limitations =
        (incidents.empty()
             ? std::string(
                   "No causal intervention was performed. Legacy attribution contains at most 16 "
                   "CPU-ranked process rows per observation, grouped by name. GPU/fans, response latency, "
                   "Network latency and disk latency are unavailable in this capture. Missing rows are not "
                   "proven idle; recorded contributor averages are lower bounds.")
             : std::string(
                   "No causal intervention or task-response timing was measured. Up to 32 workload "
                   "families are retained across CPU, memory and I/O ranking; resource sums and "
                   "contributor averages are lower bounds of readable evidence. Project and app "
                   "associations come from working-directory, executable and parent metadata, not "
                   "verified ownership. Driver GPU/hwmon readings are version-dependent. Polling can miss "
                   "short-lived activity. Network latency, UI hangs and disk latency need targeted "
                   "evidence. Non-observation describes this window only.")) +
        scope;

    // Stored because headline has no access to the capture and needs to know whether the processes
    // were limited to selected ones.
    result.hasSelectedPIDScope =
        capture.processScope &&
        capture.processScope->coverage == DiagnosticProcessScope::Coverage::selectedSameUserPIDs;
    return result;
}

// Keeps its own order, apart from conclusionAndNextCheck: low memory together with paging is
// tested before the pressure signal here and after it there. A change to one order does not carry
// over to the other.
std::string RootCauseAnalysis::headline() const {
    const auto observed = [&](ID id) { return isObserved(assessments, id); };
    if (observed(ID::thermal)) return "Thermal pressure needs investigation.";
    if (observed(ID::memory) && observed(ID::paging)) return "Memory demand and paging need investigation.";
    if (observed(ID::pressure)) return "Linux memory pressure needs investigation.";
    if (observed(ID::appResponse)) return "App service response needs investigation.";
    if (observed(ID::gpu)) return "GPU activity needs investigation.";
    // With selected processes only, the wording keeps the system-wide load from being read as the
    // load of the selected task.
    if (observed(ID::cpu))
        return hasSelectedPIDScope ? "System-wide CPU activity is the strongest recorded signal; it is not "
                                     "attributed to the selected task process."
                                   : "CPU work is the strongest recorded signal.";
    if (observed(ID::memory)) return "Low memory headroom needs a closer check.";
    if (observed(ID::disk)) return "Low disk capacity needs review.";
    if (observed(ID::paging)) return "Swap-out activity needs a closer check.";
    // Also the result when the assessments are empty or all short of evidence, so it does not
    // claim that the signals were absent.
    return "No measured signal explains the delay yet.";
}

} // namespace pv
