#pragma once

// One pass of the workload sampler: every process read in the pass, the machine sample taken at its start,
// the kernel's memory-pressure level and the hardware reading taken at its end. A plain value, copied freely
// between threads; only the hardware reading may be replaced after construction. The process list is shared
// between copies (it never changes), so copying a snapshot or grouping its processes copies no process.

#include "common/date.hpp"
#include "process/live_process.hpp"
#include "records/machine_evidence.hpp"
#include "records/memory_pressure_level.hpp"
#include "records/system_sample.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

class LiveSnapshot {
public:
    // The date of "no scan held": 0001-01-01 00:00:00 UTC, far before any real reading.
    static constexpr Date distantPast{-63114076800.0};

    LiveSnapshot(Date date, std::vector<LiveProcess> processes, SystemSample system,
                 MemoryPressureLevel pressure, std::optional<uint64_t> compressed,
                 int64_t unavailableProcesses, Date portsDate, double scanSeconds,
                 std::optional<HardwareEvidence> hardware)
        : date_(date), processes_(std::make_shared<const std::vector<LiveProcess>>(std::move(processes))),
          system_(std::move(system)), pressure_(pressure), compressed_(compressed),
          unavailableProcesses_(unavailableProcesses), portsDate_(portsDate), scanSeconds_(scanSeconds),
          hardware_(std::move(hardware)) {}

    // When the pass began.
    Date date() const { return date_; }
    // Every process read in the pass, in listing order (a scoped pass: in the order of the requested ids).
    const std::vector<LiveProcess>& processes() const { return processes_ ? *processes_ : noProcesses(); }
    // The same list, for holders that keep it beyond the snapshot.
    std::shared_ptr<const std::vector<LiveProcess>> sharedProcesses() const {
        return processes_ ? processes_ : std::make_shared<const std::vector<LiveProcess>>();
    }
    // The machine sample taken at the start of the pass, without per-process attribution.
    const SystemSample& system() const { return system_; }
    // The kernel's memory-pressure level at the pass; its text is enumText(pressure()).
    MemoryPressureLevel pressure() const { return pressure_; }
    // Bytes the kernel spends holding compressed pages; empty when the sample holds no memory evidence.
    const std::optional<uint64_t>& compressed() const { return compressed_; }
    // How many listed processes could not be read (1 for a listing that failed or may be cut).
    int64_t unavailableProcesses() const { return unavailableProcesses_; }
    // When the socket lists were last scanned; distantPast when no scan result is held.
    Date portsDate() const { return portsDate_; }
    // Wall time of the whole pass in seconds, machine sample included.
    double scanSeconds() const { return scanSeconds_; }
    // Fans, temperatures and graphics use read at the end of the pass; a holder may replace it.
    const std::optional<HardwareEvidence>& hardware() const { return hardware_; }
    void setHardware(std::optional<HardwareEvidence> hardware) { hardware_ = std::move(hardware); }

    friend bool operator==(const LiveSnapshot& a, const LiveSnapshot& b) {
        return a.date_ == b.date_ && a.system_ == b.system_ &&
               a.processes() == b.processes() && a.pressure_ == b.pressure_ && a.compressed_ == b.compressed_ &&
               a.unavailableProcesses_ == b.unavailableProcesses_ && a.portsDate_ == b.portsDate_ &&
               a.scanSeconds_ == b.scanSeconds_ && a.hardware_ == b.hardware_;
    }

private:
    // What a moved-from snapshot lists.
    static const std::vector<LiveProcess>& noProcesses() {
        static const std::vector<LiveProcess> none;
        return none;
    }

    Date date_;
    std::shared_ptr<const std::vector<LiveProcess>> processes_; // null only once moved from
    SystemSample system_;
    MemoryPressureLevel pressure_ = MemoryPressureLevel::unavailable;
    std::optional<uint64_t> compressed_;
    int64_t unavailableProcesses_ = 0;
    Date portsDate_;
    double scanSeconds_ = 0;
    std::optional<HardwareEvidence> hardware_;
};

} // namespace pv
