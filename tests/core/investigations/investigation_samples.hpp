#pragma once

// The investigation tests' samples and captures: times are plain seconds after the reference date, and each
// test states only the readings its rule looks at.

#include "capture_builder.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pv::test {

inline Date at(double seconds) {
    return Date{seconds};
}

inline SystemSample sample(double t, std::optional<double> cpu,
                           ThermalCondition thermal = ThermalCondition::unavailable) {
    SampleBuilder s(at(t));
    if (cpu) s.cpu(*cpu);
    return s.thermal(thermal);
}

inline DiagnosticCapture capture(double start, double end, std::vector<SystemSample> samples) {
    return capture(at(start), at(end), std::move(samples));
}

// Samples every `step` seconds from `start`, one per reading, all with the same thermal state.
inline std::vector<SystemSample> series(double start, double step,
                                        const std::vector<std::optional<double>>& cpu,
                                        ThermalCondition thermal = ThermalCondition::nominal) {
    std::vector<SystemSample> out;
    for (std::size_t i = 0; i < cpu.size(); ++i)
        out.push_back(sample(start + step * static_cast<double>(i), cpu[i], thermal));
    return out;
}

inline RecordedWorkload
workload(std::string id, std::string name, double cores,
         std::string association = std::string(RecordedWorkload::individualProcessAssociation)) {
    return RecordedWorkload{.id = std::move(id),
                            .name = std::move(name),
                            .association = std::move(association),
                            .cpuCores = cores,
                            .processCount = 1};
}

inline ProcessObservation process(std::int32_t pid, std::string name, double cores) {
    return ProcessObservation{
        .id = pid, .parentID = 1, .name = std::move(name), .cpuCores = cores, .residentBytes = 0};
}

inline FanEvidence fan(std::string name, std::optional<double> rpm) {
    return FanEvidence{.name = std::move(name), .rpm = rpm, .maximumRPM = std::nullopt};
}

// Attaches a hardware reading (fans and graphics activity) to the sample's incident evidence.
inline SystemSample withHardware(SystemSample s, std::optional<std::vector<FanEvidence>> fans,
                                 std::optional<double> gpuPercent = std::nullopt) {
    HardwareEvidence hardware;
    hardware.fans = std::move(fans);
    hardware.gpuUtilizationPercent = gpuPercent;
    IncidentSampleEvidence incident;
    incident.hardware = hardware;
    s.incident = incident;
    return s;
}

} // namespace pv::test
