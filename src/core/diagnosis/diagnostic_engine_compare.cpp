// The before/after comparison of two reports. It first refuses pairs whose recordings differ in what they
// could measure or in the conditions they ran under, then compares processor use, memory headroom, thermal
// state, memory pressure and active paging against fixed tolerances.

#include "diagnosis/diagnostic_engine.hpp"

#include "common/display_format.hpp"
#include "diagnosis/reading_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace pv {
namespace {

constexpr double cpuTolerance = 0.5;
constexpr double headroomTolerance = 0.08;
constexpr double maximumDurationRatio = 2.0;
constexpr double activePagingBytesPerSecond = 1048576; // 1 MiB/s

// Many virtual machines and some desktops expose no thermal zone at all, so every sample of theirs reads
// unavailable. When neither recording holds a single thermal reading, thermal state leaves the comparison
// (it could not differ) instead of making every pair from such a machine incomparable, and the detail says
// so once. A pair where only one side has readings still differs in what it could measure and is refused.
constexpr std::string_view thermalNotCompared =
    " Thermal state was not compared because this computer gives no thermal reading.";

struct Profile {
    bool hasIncident = false;
    std::set<bool> powerModes;
    std::optional<std::string> lastForegroundApp;
    std::optional<double> lowestHeadroom;
    std::size_t completeSamples = 0;
    // Samples complete but for the thermal state, and whether any sample holds a thermal reading.
    std::size_t completeSamplesButThermal = 0;
    bool anyThermal = false;
    double duration = 0;
    int thermalRank = 0;
    std::optional<int> pressure;
    std::optional<bool> paging;
};

bool coveredByMost(std::size_t readings, std::size_t samples) {
    // At least two readings covering at least 80 % of the capture's samples.
    return readings >= 2 && 5 * readings >= 4 * samples;
}

Profile profile(const DiagnosticCapture& capture) {
    Profile p;
    p.duration = capture.endedAt.since(capture.startedAt);
    std::vector<int> levels;
    std::vector<double> rates;
    for (const SystemSample& s : capture.samples) {
        if (s.incident) {
            p.hasIncident = true;
            if (s.incident->foreground && s.incident->foreground->bundleID)
                p.lastForegroundApp = s.incident->foreground->bundleID;
            const auto level = s.incident->pressureLevel();
            if (level == MemoryPressureLevel::normal)
                levels.push_back(0);
            else if (level == MemoryPressureLevel::warning)
                levels.push_back(1);
            else if (level == MemoryPressureLevel::critical)
                levels.push_back(2);
        }
        if (s.power) p.powerModes.insert(s.power->lowPowerMode);
        const bool headroomValid = diagnosis::validHeadroom(s.memoryHeadroomRatio);
        if (headroomValid && (!p.lowestHeadroom || *s.memoryHeadroomRatio < *p.lowestHeadroom))
            p.lowestHeadroom = s.memoryHeadroomRatio;
        const bool cpuValid = s.usedCPUCores && diagnosis::finiteNonNegative(*s.usedCPUCores);
        const bool thermalRead = s.thermal != ThermalCondition::unavailable;
        p.anyThermal |= thermalRead;
        if (cpuValid && headroomValid) {
            ++p.completeSamplesButThermal;
            if (thermalRead) ++p.completeSamples;
        }
        p.thermalRank = std::max(p.thermalRank, thermalRank(s.thermal));
        if (s.memory && s.memory->swapOutBytesPerSecond &&
            diagnosis::finiteNonNegative(*s.memory->swapOutBytesPerSecond))
            rates.push_back(*s.memory->swapOutBytesPerSecond);
    }
    const std::size_t n = capture.samples.size();
    if (coveredByMost(levels.size(), n)) p.pressure = *std::max_element(levels.begin(), levels.end());
    if (coveredByMost(rates.size(), n)) {
        const auto active = std::count_if(rates.begin(), rates.end(),
                                          [](double r) { return r >= activePagingBytesPerSecond; });
        p.paging = 2 * static_cast<std::size_t>(active) >= rates.size();
    }
    return p;
}

DiagnosticComparison refusal(std::string_view title, std::string_view detail,
                             std::optional<double> cpuDelta = std::nullopt,
                             std::optional<double> headroomDelta = std::nullopt) {
    return DiagnosticComparison{ComparisonOutcome::inconclusive, std::string(title), std::string(detail),
                                cpuDelta, headroomDelta};
}

// How each reading moved across its tolerance: +1 towards health, -1 away from it, 0 neither.
struct Moves {
    int cpu = 0;
    int headroom = 0;
    int thermal = 0;
    int pressure = 0;
    int paging = 0;

    bool any(int direction) const {
        return cpu == direction || headroom == direction || thermal == direction || pressure == direction ||
               paging == direction;
    }
};

int moveOf(bool better, bool worse) {
    return better ? 1 : worse ? -1 : 0;
}

// The detail's parts: first the readings that moved in the outcome's direction (`decided`: +1 improved, -1
// worsened, 0 when nothing decided), in the comparison's order, then the processor and headroom deltas that
// did not, so a verdict reached on memory never leads with an unchanged processor.
std::string comparisonDetail(std::optional<double> cpuDelta, std::optional<double> headroomDelta,
                             std::string_view fallback, const Moves& moves = {}, int decided = 0) {
    // A change that rounds away to nothing in the shown figure reads as unchanged, never as "0.0 more".
    const auto cpuPart = [&] {
        const std::string shown = DiagnosticEngine::formatCores(std::fabs(*cpuDelta));
        if (shown == DiagnosticEngine::formatCores(0)) return std::string("CPU average was unchanged");
        return "CPU averaged " + shown + " " + (*cpuDelta >= 0 ? "more" : "fewer") + " cores";
    };
    const auto headroomPart = [&] {
        const std::int64_t points = display::roundedInteger(std::fabs(*headroomDelta) * 100);
        if (points == 0) return std::string("memory headroom was unchanged");
        return "memory headroom was " + display::counted(static_cast<std::uint64_t>(points), "point", "points") +
               " " + (*headroomDelta >= 0 ? "higher" : "lower");
    };
    const bool cpuDecided = decided != 0 && cpuDelta && moves.cpu == decided;
    const bool headroomDecided = decided != 0 && headroomDelta && moves.headroom == decided;
    std::vector<std::string> parts;
    if (cpuDecided) parts.push_back(cpuPart());
    if (headroomDecided) parts.push_back(headroomPart());
    if (decided != 0 && moves.thermal == decided)
        parts.push_back(std::string("the peak thermal state was ") + (decided > 0 ? "lower" : "higher"));
    if (decided != 0 && moves.pressure == decided)
        parts.push_back(std::string("peak memory pressure was ") + (decided > 0 ? "lower" : "higher"));
    if (decided != 0 && moves.paging == decided)
        parts.push_back(decided > 0 ? "active paging stopped" : "active paging began");
    if (cpuDelta && !cpuDecided) parts.push_back(cpuPart());
    if (headroomDelta && !headroomDecided) parts.push_back(headroomPart());
    if (parts.empty()) return std::string(fallback);
    std::string joined = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
        joined += "; " + parts[i];
    // Every part begins with an ASCII letter.
    if (joined[0] >= 'a' && joined[0] <= 'z') joined[0] = static_cast<char>(joined[0] - 'a' + 'A');
    return joined + ".";
}

} // namespace

DiagnosticComparison DiagnosticEngine::compare(const DiagnosticReport& before, const DiagnosticReport& after,
                                               ComparisonBasis basis) const {
    const bool baseline = basis == ComparisonBasis::savedBaseline;
    const Profile b = profile(before.capture());
    const Profile a = profile(after.capture());

    if (b.hasIncident != a.hasIncident)
        return refusal(
            "The capture capabilities differ.",
            "Make two new recordings with the same task and evidence coverage. The older recording "
            "lacks incident pressure, I/O and hardware evidence.");

    if (b.hasIncident && a.hasIncident) {
        const bool mixed = b.powerModes.size() == 2 || a.powerModes.size() == 2;
        const bool unequal = !b.powerModes.empty() && !a.powerModes.empty() && b.powerModes != a.powerModes;
        if (mixed || unequal)
            return refusal(
                "The power policies differ.",
                "Repeat the same task under the same power mode. Lower CPU activity under a different "
                "policy does not establish better responsiveness.");
    }

    if (b.lastForegroundApp && a.lastForegroundApp && *b.lastForegroundApp != *a.lastForegroundApp)
        return refusal(
            "The foreground contexts differ.",
            "Repeat the same task with the same app before interpreting these resource differences. "
            "Task responsiveness has not been measured.");

    std::optional<double> cpuDelta;
    if (const auto ba = average(before.cpuSeries()), aa = average(after.cpuSeries()); ba && aa)
        cpuDelta = *aa - *ba;
    std::optional<double> headroomDelta;
    if (b.lowestHeadroom && a.lowestHeadroom) headroomDelta = *a.lowestHeadroom - *b.lowestHeadroom;

    const bool withoutThermal = !b.anyThermal && !a.anyThermal;
    const auto complete = [&](const Profile& p) {
        return withoutThermal ? p.completeSamplesButThermal : p.completeSamples;
    };
    // Every text from here on carries the note when thermal state was left out.
    const auto detailed = [&](std::string detail) {
        if (withoutThermal) detail += thermalNotCompared;
        return detail;
    };
    const bool comparableDurations =
        b.duration > 0 && a.duration > 0 &&
        std::max(b.duration, a.duration) / std::min(b.duration, a.duration) <= maximumDurationRatio;
    if (complete(b) < 2 || complete(a) < 2 ||
        before.capture().isFixture != after.capture().isFixture || !comparableDurations)
        return refusal(
            "There is not enough evidence to compare yet.",
            detailed("Both checks need CPU, memory and thermal evidence, comparable durations, and the "
                     "same live/fixture source."),
            cpuDelta, headroomDelta);

    if (b.hasIncident && a.hasIncident && (!b.pressure || !a.pressure))
        return refusal(
            "Memory-pressure coverage is insufficient.",
            detailed("The recorded CPU differences cannot establish overall improvement while "
                     "memory-pressure evidence is missing. Repeat the same task."),
            cpuDelta, headroomDelta);

    Moves moves;
    if (cpuDelta) moves.cpu = moveOf(*cpuDelta <= -cpuTolerance, *cpuDelta >= cpuTolerance);
    if (headroomDelta)
        moves.headroom = moveOf(*headroomDelta >= headroomTolerance, *headroomDelta <= -headroomTolerance);
    if (!withoutThermal) moves.thermal = moveOf(a.thermalRank < b.thermalRank, a.thermalRank > b.thermalRank);
    if (b.pressure && a.pressure) moves.pressure = moveOf(*a.pressure < *b.pressure, *a.pressure > *b.pressure);
    if (b.paging && a.paging) moves.paging = moveOf(*b.paging && !*a.paging, !*b.paging && *a.paging);
    const bool improved = moves.any(1);
    const bool worsened = moves.any(-1);

    if (improved && worsened)
        return DiagnosticComparison{
            ComparisonOutcome::inconclusive,
            baseline ? "The results against the saved baseline are mixed." : "The follow-up results are mixed.",
            detailed("Some measurements improved while others worsened. Repeat the same workload "
                     "before drawing a conclusion."),
            cpuDelta, headroomDelta};
    if (improved)
        return DiagnosticComparison{
            ComparisonOutcome::improved, "Some recorded resource readings improved.",
            detailed(comparisonDetail(cpuDelta, headroomDelta, "The evidence moved in a healthier direction.", moves, 1) +
                     " This compares resources, not task responsiveness, and does not prove what caused the "
                     "change."),
            cpuDelta, headroomDelta};
    if (worsened)
        return DiagnosticComparison{
            ComparisonOutcome::worsened,
            baseline ? "This check was busier than the saved baseline." : "The follow-up check was busier.",
            detailed(comparisonDetail(cpuDelta, headroomDelta, "The evidence moved away from the earlier baseline.",
                                      moves, -1)),
            cpuDelta, headroomDelta};
    return DiagnosticComparison{
        ComparisonOutcome::unchanged,
        baseline ? "This check is broadly unchanged from the saved baseline." : "The follow-up check is broadly unchanged.",
        detailed(comparisonDetail(cpuDelta, headroomDelta, "No meaningful change crossed the comparison threshold.")),
        cpuDelta, headroomDelta};
}

} // namespace pv
