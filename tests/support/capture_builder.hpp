#pragma once

// Samples and captures built in code: a test states only the readings its rule looks at, and the
// evidence parts a reading belongs to are made on first use.

#include "records/diagnostic_capture.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pv::test {

// One sample taken at `timestamp`; each call sets one reading and returns the builder as its own type
// (`Self`), so a test's builder that adds calls of its own keeps them reachable along a chain.
template <class Self> class BasicSampleBuilder {
public:

    Self& cpu(double cores) { return set(s_.usedCPUCores, cores); }
    Self& headroom(double ratio) { return set(s_.memoryHeadroomRatio, ratio); }
    Self& swap(std::uint64_t bytes) { return set(s_.swapUsedBytes, bytes); }
    Self& disk(std::int64_t bytes) { return set(s_.diskFreeBytes, bytes); }
    Self& thermal(ThermalCondition c) {
        s_.thermal = c;
        return self();
    }
    Self& observer(double cores) { return set(s_.samplerCPUCores, cores); }
    // Headroom 0.5, no swap and a nominal thermal state: a sample that every completeness test accepts.
    Self& complete(double cores) {
        return cpu(cores).headroom(0.5).swap(0).thermal(ThermalCondition::nominal);
    }

    Self& process(std::string name, double cores, std::int32_t pid = 100) {
        s_.processes.push_back(ProcessObservation{pid, 1, std::move(name), cores, 1 << 20});
        return self();
    }
    Self& swapOut(double bytesPerSecond) {
        memory().swapOutBytesPerSecond = bytesPerSecond;
        return self();
    }
    Self& power(bool lowPowerMode) {
        s_.power = PowerEvidence{lowPowerMode, std::nullopt, std::nullopt};
        return self();
    }

    // Incident evidence.
    Self& incident() {
        if (!s_.incident) s_.incident = IncidentSampleEvidence{};
        return self();
    }
    Self& pressure(std::string level) {
        incident();
        s_.incident->pressure = std::move(level);
        return self();
    }
    Self& logicalCPUs(std::int64_t n) {
        incident();
        s_.incident->logicalCPUs = n;
        return self();
    }
    Self& arrivals(std::int64_t n) {
        incident();
        s_.incident->newlyObservedProcesses = n;
        return self();
    }
    Self& unavailableProcesses(std::int64_t n) {
        incident();
        s_.incident->unavailableProcesses = n;
        return self();
    }
    Self& foreground(std::string name, std::optional<std::string> bundleID) {
        incident();
        s_.incident->foreground = ForegroundEvidence(name, bundleID, s_.timestamp);
        return self();
    }
    Self& workload(WorkloadEvidence w) {
        incident();
        s_.incident->workloads.push_back(std::move(w));
        return self();
    }
    Self& gpu(double percent) {
        hardware().gpuUtilizationPercent = percent;
        return self();
    }
    Self& cpuCelsius(double celsius) {
        hardware().cpuSensorMaximumCelsius = celsius;
        return self();
    }
    Self& noFanList() {
        hardware().fans.reset();
        return self();
    }
    Self& fan(std::string name, std::optional<double> rpm, std::optional<double> maximum = std::nullopt) {
        auto& h = hardware();
        if (!h.fans) h.fans.emplace();
        h.fans->push_back(FanEvidence{std::move(name), rpm, maximum});
        return self();
    }

    // Responsiveness evidence.
    Self& heartbeat(std::int64_t count, std::optional<double> maximumMilliseconds) {
        auto& r = responsiveness();
        r.heartbeatCount = count;
        r.heartbeatMaximumMilliseconds = maximumMilliseconds;
        return self();
    }
    Self& probe(AppResponseProbe::Status status, std::optional<double> milliseconds, Date at,
                         std::string app = "Editor",
                         std::optional<std::string> bundleID = std::string("com.example.editor"),
                         std::optional<std::string> version = std::string("1.0")) {
        responsiveness().appProbe =
            AppResponseProbe(at, app, std::move(bundleID), std::move(version), status, milliseconds, 250);
        return self();
    }

    operator SystemSample() const { return s_; }
    SystemSample sample() const { return s_; }

protected:
    BasicSampleBuilder() = default;
    explicit BasicSampleBuilder(Date timestamp) { s_.timestamp = timestamp; }

private:
    Self& self() { return static_cast<Self&>(*this); }
    template <class T, class V> Self& set(std::optional<T>& field, V value) {
        field = static_cast<T>(value);
        return self();
    }
    MemoryEvidence& memory() {
        if (!s_.memory) s_.memory = MemoryEvidence{};
        return *s_.memory;
    }
    HardwareEvidence& hardware() {
        incident();
        if (!s_.incident->hardware) {
            s_.incident->hardware = HardwareEvidence{};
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

// Without a time it is a reading that evenCapture places.
class SampleBuilder final : public BasicSampleBuilder<SampleBuilder> {
public:
    SampleBuilder() = default;
    explicit SampleBuilder(Date timestamp) : BasicSampleBuilder(timestamp) {}
};

// A capture from `startedAt` to `endedAt` holding `samples` as given.
inline DiagnosticCapture capture(Date startedAt, Date endedAt, std::vector<SystemSample> samples) {
    DiagnosticCapture c;
    c.startedAt = startedAt;
    c.endedAt = endedAt;
    c.samples = std::move(samples);
    return c;
}

// A capture from `startedAt` lasting `seconds` that holds `count` copies of `reading`, spread evenly over it:
// the first at the start, the last at the end (a lone one at the start).
inline DiagnosticCapture evenCapture(const SystemSample& reading, Date startedAt, double seconds, int count) {
    std::vector<SystemSample> samples(static_cast<std::size_t>(count), reading);
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)].timestamp = startedAt.adding(count > 1 ? seconds * i / (count - 1) : 0);
    return capture(startedAt, startedAt.adding(seconds), std::move(samples));
}

} // namespace pv::test
