#pragma once

// A capture as busy as the evidence builder makes them: one sample per second, each with sixteen top
// processes and the 32 workloads the incident evidence retains.

#include "capture_builder.hpp"
#include "records/diagnostic_capture.hpp"

#include <string>
#include <vector>

namespace pv::bench {

inline pv::DiagnosticCapture busyCapture(int samples, double start = 800000000) {
    const pv::Date startedAt{start};
    std::vector<pv::SystemSample> taken;
    for (int i = 0; i < samples; ++i) {
        pv::test::SampleBuilder s(startedAt.adding(i));
        s.cpu(2.0 + (i % 7) * 0.3)
            .headroom(0.3)
            .swap(1 << 30)
            .disk(50LL << 30)
            .thermal(pv::ThermalCondition::nominal)
            .observer(0.02)
            .logicalCPUs(8)
            .pressure("Normal");
        for (int p = 0; p < 16; ++p)
            s.process("process-" + std::to_string(p), 0.1 * p, p + 100);
        for (int w = 0; w < 32; ++w) {
            pv::WorkloadEvidence e;
            e.id = std::string(64, static_cast<char>('a' + w % 26)) + std::to_string(w);
            e.name = "Workload " + std::to_string(w);
            e.cpuCores = 0.05 * w;
            e.residentBytes = static_cast<std::uint64_t>(w) << 24;
            e.readBytesPerSecond = 1000.0 * w;
            s.workload(std::move(e));
        }
        taken.push_back(s);
    }
    return pv::test::capture(startedAt, startedAt.adding(samples), std::move(taken));
}

} // namespace pv::bench
