#pragma once

// The diagnosis tests' samples and captures: times are seconds after a fixed reference so tests can write
// them as plain numbers.

#include "capture_builder.hpp"
#include "diagnosis/diagnostic_finding.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pv {

// Readable failure messages for evidence rows.
inline void PrintTo(const EvidenceItem& item, std::ostream* out) {
    *out << "{" << item.id << ", " << item.label << ", " << item.value << ", healthy " << item.isHealthy
         << ", available " << item.isAvailable << "}";
}

} // namespace pv

namespace pv::test {

inline constexpr double base = 800000000; // seconds after 2001-01-01

inline Date at(double seconds) {
    return Date{base + seconds};
}

// A sample at `t` seconds after the reference; a probe's time is given the same way.
class S final : public BasicSampleBuilder<S> {
public:
    explicit S(double t) : BasicSampleBuilder(at(t)) {}

    using BasicSampleBuilder::probe;
    S& probe(AppResponseProbe::Status status, std::optional<double> milliseconds, double atSeconds,
             std::string app = "Editor",
             std::optional<std::string> bundleID = std::string("com.example.editor"),
             std::optional<std::string> version = std::string("1.0")) {
        BasicSampleBuilder::probe(status, milliseconds, at(atSeconds), std::move(app), std::move(bundleID),
                             std::move(version));
        return *this;
    }
};

inline DiagnosticCapture capture(double startSeconds, double endSeconds, std::vector<SystemSample> samples) {
    return capture(at(startSeconds), at(endSeconds), std::move(samples));
}

// A workload record of the incident evidence.
inline WorkloadEvidence workload(std::string id, std::string name, std::optional<double> cpuCores,
                                 std::uint64_t residentBytes = 1 << 20,
                                 std::optional<std::uint64_t> footprintBytes = std::nullopt,
                                 std::optional<double> readRate = std::nullopt,
                                 std::optional<double> writtenRate = std::nullopt,
                                 std::optional<std::string> project = std::nullopt) {
    WorkloadEvidence w;
    w.id = std::move(id);
    w.name = std::move(name);
    w.project = std::move(project);
    w.association = "Individual process; app ownership unavailable";
    w.cpuCores = cpuCores;
    w.residentBytes = residentBytes;
    w.footprintBytes = footprintBytes;
    w.readBytesPerSecond = readRate;
    w.writtenBytesPerSecond = writtenRate;
    w.processCount = 1;
    w.cpuReadableCount = cpuCores ? 1 : 0;
    w.resourceReadableCount = footprintBytes ? 1 : 0;
    return w;
}

} // namespace pv::test
