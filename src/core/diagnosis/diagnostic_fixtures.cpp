/*
 * Builds two fixed captures from constant processor series, so each call returns the same readings
 * and dates. Each series is turned into evenly spaced samples, which then go into a capture marked
 * as a fixture. The calm capture's start is derived from the build's, so moving the build start
 * shifts both together.
 */
#include "diagnosis/diagnostic_fixtures.hpp"

#include <array>
#include <cstddef>

namespace pv {
namespace {

constexpr double buildStartUnix = 1789752000;   // 2026-09-18 17:20:00 UTC
constexpr std::int64_t diskFree = 354334801920; // 330 GiB

// Processor load, headroom and processes vary by call; the other readings are the same in both
// captures, so they cannot account for a difference between them.
SystemSample fixtureSample(Date timestamp, double cpu, double headroom,
                           std::vector<ProcessObservation> processes) {
    SystemSample s;
    s.timestamp = timestamp;
    s.usedCPUCores = cpu;
    s.memoryHeadroomRatio = headroom;
    s.swapUsedBytes = 0;
    s.diskFreeBytes = diskFree;
    s.thermal = ThermalCondition::nominal;
    s.processes = std::move(processes);
    s.samplerCPUCores = 0.01;
    return s;
}

// The length is passed separately and not derived from the samples, so callers must keep the two
// in step.
DiagnosticCapture fixtureCapture(Date start, double length, std::vector<SystemSample> samples) {
    DiagnosticCapture c;
    c.startedAt = start;
    c.endedAt = start.adding(length);
    c.samples = std::move(samples);
    c.isFixture = true;
    return c;
}

} // namespace

DiagnosticCapture DiagnosticFixtures::temporaryBuildCapture() {
    static constexpr std::array<double, 9> cpu{1.2, 2.8, 5.1, 7.6, 9.7, 8.9, 8.1, 6.4, 4.2};
    const Date start = Date::fromUnix(buildStartUnix);
    std::vector<SystemSample> samples;
    samples.reserve(cpu.size());
    // Nine samples 15 s apart put the last at 8 × 15 = 120 s, exactly the capture's end. Changing
    // the number of readings means changing the length too. The two build processes take 0.85 of
    // each reading: at the 9.7 peak, 1.746 + 6.499 = 8.245 cores.
    for (std::size_t k = 0; k < cpu.size(); ++k) {
        const double x = cpu[k];
        samples.push_back(
            fixtureSample(start.adding(15.0 * static_cast<double>(k)), x, 0.91,
                          {
                              ProcessObservation{41820, 41819, "npm ci", 0.18 * x, 608174080},
                              ProcessObservation{41823, 41820, "node", 0.67 * x, 723517440},
                              ProcessObservation{1642, 1287, "tracker-miner-fs-3", k < 3 ? 0.02 : 0.22, 356515840},
                          }));
    }
    return fixtureCapture(start, 120, std::move(samples));
}

DiagnosticCapture DiagnosticFixtures::settledCapture() {
    static constexpr std::array<double, 6> cpu{0.7, 0.5, 0.6, 0.4, 0.5, 0.4};
    const Date start = Date::fromUnix(buildStartUnix + 180);
    std::vector<SystemSample> samples;
    samples.reserve(cpu.size());
    for (std::size_t k = 0; k < cpu.size(); ++k)
        samples.push_back(fixtureSample(start.adding(3.0 * static_cast<double>(k)), cpu[k], 0.9, {}));
    return fixtureCapture(start, 15, std::move(samples));
}

} // namespace pv
