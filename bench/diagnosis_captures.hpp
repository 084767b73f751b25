#pragma once

// A capture as busy as the evidence builder makes them: one sample per second, each with sixteen top
// processes and the 32 workloads the incident evidence retains.

#include "records/diagnostic_capture.hpp"

#include <string>

namespace pv::bench {

inline pv::DiagnosticCapture busyCapture(int samples, double start = 800000000) {
    pv::DiagnosticCapture c;
    c.startedAt = pv::Date{start};
    c.endedAt = c.startedAt.adding(samples);
    for (int i = 0; i < samples; ++i) {
        pv::SystemSample s;
        s.timestamp = c.startedAt.adding(i);
        s.usedCPUCores = 2.0 + (i % 7) * 0.3;
        s.memoryHeadroomRatio = 0.3;
        s.swapUsedBytes = 1 << 30;
        s.diskFreeBytes = 50LL << 30;
        s.thermal = pv::ThermalCondition::nominal;
        s.samplerCPUCores = 0.02;
        for (int p = 0; p < 16; ++p)
            s.processes.push_back({p + 100, 1, "process-" + std::to_string(p), 0.1 * p, 1 << 20});
        pv::IncidentSampleEvidence incident;
        incident.logicalCPUs = 8;
        incident.pressure = "Normal";
        for (int w = 0; w < 32; ++w) {
            pv::WorkloadEvidence e;
            e.id = std::string(64, static_cast<char>('a' + w % 26)) + std::to_string(w);
            e.name = "Workload " + std::to_string(w);
            e.cpuCores = 0.05 * w;
            e.residentBytes = static_cast<std::uint64_t>(w) << 24;
            e.readBytesPerSecond = 1000.0 * w;
            incident.workloads.push_back(std::move(e));
        }
        s.incident = std::move(incident);
        c.samples.push_back(std::move(s));
    }
    return c;
}

} // namespace pv::bench
