/*
 * Builds records with fixed contents around a date the caller gives. The builders nest: fullSample
 * contains fullIncident and fullResponsiveness, and fullIncident contains fullHardware, so a
 * change to an inner one alters each record around it. The fractions have exact binary forms and
 * several integers sit at the ends of their ranges, so a round trip can be compared for equality
 * and still catches narrowing.
 */
#pragma once

// Records with every optional part filled, for round trips and form checks.

#include "records/records.hpp"

#include <cstdint>
#include <limits>

namespace pv::test {

// The second fan has a name but no readings, which keeps the absent case covered inside a full
// record. The source is left to its default, and a hardware test relies on that.
inline HardwareEvidence fullHardware() {
    return HardwareEvidence{
        .fans = std::vector<FanEvidence>{{"Fan 1", 1800.5, 6000}, {"Fan 2", std::nullopt, std::nullopt}},
        .cpuSensorMaximumCelsius = 71.25,
        .gpuSensorMaximumCelsius = 55.5,
        .cpuSensorCount = 8,
        .gpuSensorCount = 1,
        .gpuUtilizationPercent = 12.5,
    };
}

// The two readable counts differ, 3 and 2, so swapping them in the mapping would show. The slash
// in the identifier may be written bare or escaped in JSON and must come back the same.
inline IncidentSampleEvidence fullIncident(Date at) {
    return IncidentSampleEvidence{
        .logicalCPUs = 8,
        .pressure = "Warning",
        .foreground = ForegroundEvidence("Text Editor", "org.example/editor", at),
        .workloads = {WorkloadEvidence{
            .id = std::string(64, 'a'),
            .name = "make",
            .project = "pulse",
            .association = "Individual process; app ownership unavailable",
            .cpuCores = 1.75,
            .residentBytes = std::numeric_limits<std::uint64_t>::max(),
            .footprintBytes = 123456789,
            .readBytesPerSecond = 4096,
            .writtenBytesPerSecond = 0.5,
            .processCount = 3,
            .cpuReadableCount = 3,
            .resourceReadableCount = 2,
        }},
        .readableProcesses = 412,
        .unavailableProcesses = 7,
        .scanSeconds = 0.125,
        .hardware = fullHardware(),
        .newlyObservedProcesses = 2,
        .noLongerObservedProcesses = 1,
    };
}

// The window covers the five seconds up to the given date. The millisecond values must stay within
// 0 to 60000, because the constructors turn others into absent ones and the record would no longer
// be full.
inline ResponsivenessEvidence fullResponsiveness(Date at) {
    return ResponsivenessEvidence(at.adding(-5), at, 5, 12.5, 9, 3.25,
                                  AppResponseProbe(at, "Text Editor", "org.example.editor", "1.2",
                                                   AppResponseProbe::Status::replied, 42.5, 250));
}

// A sample with every field present.
inline SystemSample fullSample(Date at) {
    // The -1 values check that signed fields keep their sign, next to an unsigned swap count at
    // its maximum.
    return SystemSample{
        .timestamp = at,
        .usedCPUCores = 2.5,
        .memoryHeadroomRatio = 0.375,
        .swapUsedBytes = std::numeric_limits<std::uint64_t>::max(),
        .diskFreeBytes = -1,
        .thermal = ThermalCondition::fair,
        .processes = {ProcessObservation{.id = 2147483647,
                                         .parentID = -1,
                                         .name = "/usr/bin/make",
                                         .cpuCores = 0.75,
                                         .residentBytes = 10485760}},
        .samplerCPUCores = 0.0625,
        .memory = MemoryEvidence{1, 2, 3, 4, 5, 1024.5, 2048.25, 2.0},
        .power = PowerEvidence{true, 80, 100},
        .workloads =
            std::vector<RecordedWorkload>{{"process:1:2", "make",
                                           std::string(RecordedWorkload::individualProcessAssociation), 0.75,
                                           1}},
        .incident = fullIncident(at),
        .responsiveness = fullResponsiveness(at),
    };
}

// A sample with only its required fields.
inline SystemSample bareSample(Date at) {
    return SystemSample{.timestamp = at, .thermal = ThermalCondition::nominal, .processes = {}};
}

} // namespace pv::test
