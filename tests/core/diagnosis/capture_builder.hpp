/*
 * Builds samples and captures by chaining: a test gives a time, each setter writes its reading and
 * returns the builder, and the finished sample is copied out by conversion or by sample().
 * Readings that are not set stay as the sample type constructs them, so a test states just the
 * evidence it needs. Nested evidence blocks are created by the first setter that touches them and
 * shared by the later ones. The capture and workload helpers then wrap finished pieces into the
 * records the engines read.
 */
#pragma once

// Small builders for the samples and captures the diagnosis tests feed to the engines. Times are seconds
// after a fixed reference so tests can write them as plain numbers.

#include "diagnosis/diagnostic_finding.hpp"
#include "records/diagnostic_capture.hpp"

#include <ostream>

#include <cstdint>
#include <optional>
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

// Holds one sample under construction. Each setter creates the parent block it needs, so order
// matters only around noFanList(). Repeating a scalar setter overwrites the value, while
// process(), workload() and fan() append.
class S {
public:
    explicit S(double t) { s_.timestamp = at(t); }

    S& cpu(double cores) { return set(s_.usedCPUCores, cores); }
    S& headroom(double ratio) { return set(s_.memoryHeadroomRatio, ratio); }
    S& swap(std::uint64_t bytes) { return set(s_.swapUsedBytes, bytes); }
    S& disk(std::int64_t bytes) { return set(s_.diskFreeBytes, bytes); }
    S& thermal(ThermalCondition c) {
        s_.thermal = c;
        return *this;
    }
    S& observer(double cores) { return set(s_.samplerCPUCores, cores); }
    // Headroom 0.5, no swap and a nominal thermal state: a sample that every completeness test accepts.
    S& complete(double cores) { return cpu(cores).headroom(0.5).swap(0).thermal(ThermalCondition::nominal); }

    // Calls that leave pid at its default all share 100, so a test that needs distinct processes
    // must pass its own numbers.
    S& process(std::string name, double cores, std::int32_t pid = 100) {
        s_.processes.push_back(ProcessObservation{pid, 1, std::move(name), cores, 1 << 20});
        return *this;
    }
    S& swapOut(double bytesPerSecond) {
        memory().swapOutBytesPerSecond = bytesPerSecond;
        return *this;
    }
    S& power(bool lowPowerMode) {
        s_.power = PowerEvidence{lowPowerMode, std::nullopt, std::nullopt};
        return *this;
    }

    // Incident evidence (created on first use).
    S& incident() {
        // An existing block is kept, so evidence set earlier in the chain survives later calls.
        if (!s_.incident) s_.incident = IncidentSampleEvidence{};
        return *this;
    }
    S& pressure(std::string level) {
        incident();
        s_.incident->pressure = std::move(level);
        return *this;
    }
    S& logicalCPUs(std::int64_t n) {
        incident();
        s_.incident->logicalCPUs = n;
        return *this;
    }
    S& arrivals(std::int64_t n) {
        incident();
        s_.incident->newlyObservedProcesses = n;
        return *this;
    }
    S& unavailableProcesses(std::int64_t n) {
        incident();
        s_.incident->unavailableProcesses = n;
        return *this;
    }
    S& foreground(std::string name, std::optional<std::string> bundleID) {
        incident();
        // The foreground record is stamped with the sample's own time, which the constructor has
        // already fixed.
        s_.incident->foreground = ForegroundEvidence(name, bundleID, s_.timestamp);
        return *this;
    }
    S& workload(WorkloadEvidence w) {
        incident();
        s_.incident->workloads.push_back(std::move(w));
        return *this;
    }
    S& gpu(double percent) {
        hardware().gpuUtilizationPercent = percent;
        return *this;
    }
    S& cpuCelsius(double celsius) {
        hardware().cpuSensorMaximumCelsius = celsius;
        return *this;
    }
    // Leaves the hardware block present but without a fan list, which is a different state from
    // the empty list hardware() starts with. Called after fan(), it also drops the fans added so
    // far.
    S& noFanList() {
        hardware().fans.reset();
        return *this;
    }
    S& fan(std::string name, std::optional<double> rpm, std::optional<double> maximum = std::nullopt) {
        auto& h = hardware();
        // Needed after noFanList(), which leaves the optional empty; otherwise hardware() has
        // already made the list.
        if (!h.fans) h.fans.emplace();
        h.fans->push_back(FanEvidence{std::move(name), rpm, maximum});
        return *this;
    }

    // Responsiveness evidence (created on first use).
    S& heartbeat(std::int64_t count, std::optional<double> maximumMilliseconds) {
        auto& r = responsiveness();
        r.heartbeatCount = count;
        r.heartbeatMaximumMilliseconds = maximumMilliseconds;
        return *this;
    }
    S& probe(AppResponseProbe::Status status, std::optional<double> milliseconds, double atSeconds,
             std::string app = "Editor",
             std::optional<std::string> bundleID = std::string("com.example.editor"),
             std::optional<std::string> version = std::string("1.0")) {
        // The probe time counts from the fixed reference, not from the sample, so it can differ
        // from s_.timestamp.
        responsiveness().appProbe = AppResponseProbe(at(atSeconds), app, std::move(bundleID),
                                                     std::move(version), status, milliseconds, 250);
        return *this;
    }

    // The implicit conversion lets a chain go straight into a list of SystemSample. It returns a
    // copy, so the builder can be changed and used again.
    operator SystemSample() const { return s_; }
    SystemSample sample() const { return s_; }

private:
    // Assigning engages the optional, so swap(0) records a reading of zero and not a missing one.
    // The cast brings the argument to the field's own type.
    template <class T, class V> S& set(std::optional<T>& field, V value) {
        field = static_cast<T>(value);
        return *this;
    }
    MemoryEvidence& memory() {
        if (!s_.memory) s_.memory = MemoryEvidence{};
        return *s_.memory;
    }
    HardwareEvidence& hardware() {
        incident();
        if (!s_.incident->hardware) {
            s_.incident->hardware = HardwareEvidence{};
            // Runs only when the block is created, so a later gpu() or cpuCelsius() does not bring
            // back a list that noFanList() removed.
            s_.incident->hardware->fans.emplace();
        }
        return *s_.incident->hardware;
    }
    ResponsivenessEvidence& responsiveness() {
        if (!s_.responsiveness) s_.responsiveness = ResponsivenessEvidence{};
        return *s_.responsiveness;
    }

    SystemSample s_;
};

// The bounds are stored as given and not checked against the sample times, so zero-length captures
// can be built too.
inline DiagnosticCapture capture(double startSeconds, double endSeconds, std::vector<SystemSample> samples) {
    DiagnosticCapture c;
    c.startedAt = at(startSeconds);
    c.endedAt = at(endSeconds);
    c.samples = std::move(samples);
    return c;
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
    // The readable counts follow the optionals: a CPU value gives 1 and std::nullopt gives 0. The
    // footprint alone decides the resource count; the read and write rates do not affect it.
    w.cpuReadableCount = cpuCores ? 1 : 0;
    w.resourceReadableCount = footprintBytes ? 1 : 0;
    return w;
}

} // namespace pv::test
