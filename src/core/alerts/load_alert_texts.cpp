/*
 * Builds the English sentences that explain an alert from plain readings, without keeping state.
 * The heat path joins a headline, made here from a thermal state or fan readings, with a ranking
 * of the busiest workloads and a fixed caution. The processor and memory sentences stand alone and
 * carry cautions of their own.
 */
#include "alerts/load_alert_texts.hpp"

#include "common/display_format.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pv::alert_texts {

std::string truncated(double value) {
    const double t = std::trunc(value);
    if (std::isnan(t)) return "0";
    // As a double this literal rounds to 2^63, one past the largest integer, so every value that
    // reaches the cast below fits. Infinities saturate here and in the next test.
    if (t >= 9223372036854775807.0) return std::to_string(std::numeric_limits<int64_t>::max());
    if (t <= -9223372036854775808.0) return std::to_string(std::numeric_limits<int64_t>::min());
    return std::to_string(static_cast<int64_t>(t));
}

std::string processCPU(double cpuCores, double limitCores, std::string_view ownerName) {
    std::string text = display::fixed(cpuCores, 1) + " cores now; threshold " + display::fixed(limitCores, 1) +
                       " cores. 100% process CPU means one core.";
    if (ownerName == kernelTaskName)
        text += " kernel_task can be responding to thermal conditions rather than causing them.";
    return text;
}

std::string largeMemory(int64_t configuredGB, std::string_view pressure) {
    return "Resident memory is above your " + std::to_string(configuredGB) + " GiB limit. Memory pressure: " +
           std::string(pressure) + ". Large memory use alone is not a fault.";
}

std::string memoryGrowth(uint64_t fromBytes, uint64_t toBytes) {
    return "Resident memory grew from " + display::byteCount(display::cappedByteCount(fromBytes)) + " to " +
           display::byteCount(display::cappedByteCount(toBytes)) +
           ". Growth is observed, not proof of a memory leak.";
}

std::string thermalHeadline(ThermalCondition condition) {
    return "Latest Linux thermal state: " + std::string(enumText(condition)) + ".";
}

std::string fanHeadline(std::span<const FanEvidence> highFans) {
    std::string text = "Latest fan readings:";
    for (const FanEvidence& fan : highFans) {
        // A missing share or speed is written as 0 instead of dropping the fan. Truncation never
        // rounds up: a share of 0.876 reads 87%, and 0.999 reads 99%, not 100%.
        const double fraction = fan.fractionOfMaximum().value_or(0);
        text += " " + fan.name + ": " + truncated(fan.rpm.value_or(0)) + " RPM (" + truncated(fraction * 100) +
                "% of reported maximum).";
    }
    return text;
}

// Workloads using 0.1, 1.5, 3.0, 1.5 and 0.5 cores give 3.0 and then the two at 1.5 in their given
// order; 0.1 is filtered out and 0.5 is past the third place.
std::string busiestWorkloads(const std::vector<LoadContributor>& workloads) {
    std::vector<const LoadContributor*> busy;
    for (const LoadContributor& w : workloads)
        if (w.cpuCores() >= 0.2 && w.owner().name() != kernelTaskName) busy.push_back(&w);
    const std::size_t shown = std::min<std::size_t>(busy.size(), 3);
    if (shown == 0) return "No substantial CPU workload was observed in the latest reading.";
    std::partial_sort(busy.begin(), busy.begin() + static_cast<std::ptrdiff_t>(shown), busy.end(),
                      [&](const LoadContributor* a, const LoadContributor* b) {
                          if (a->cpuCores() != b->cpuCores()) return a->cpuCores() > b->cpuCores();
                          // std::partial_sort is not stable, so ties need this rule. Comparing
                          // addresses works because all the pointers lead into the one `workloads`
                          // vector.
                          return a < b; // earlier in the pass first, as a stable sort keeps them
                      });
    std::string text = "CPU workloads now: ";
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += busy[i]->name() + " " + display::fixed(busy[i]->cpuCores(), 1) + " cores";
    }
    return text + ".";
}

std::string heatDetail(std::string_view headline, const std::vector<LoadContributor>& workloads) {
    // The headline must bring its own closing punctuation, since only a space is put after it.
    return std::string(headline) + " " + busiestWorkloads(workloads) +
           " This does not identify fan-control ownership or prove which app caused heat or throttling. "
           "Open Fans & heat for a comparable recording.";
}

} // namespace pv::alert_texts
