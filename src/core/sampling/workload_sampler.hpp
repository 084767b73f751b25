#pragma once

// The live road: one LiveSnapshot of the machine and every visible process per call, with processor,
// memory, disk and socket readings, the memory-pressure level and the hardware reading.
//
// Processor use is a rate, so the sampler keeps each process instance's previous processor time between
// passes. Sockets are costly to scan, so a full pass rescans them at most every 30 seconds and only while
// the caller asks for ports, reusing the last scan meanwhile. The scoped pass of the command-line capture
// reads only the given process ids of the current user.
//
// Thread-safe: every public function may be called from any thread. A pass takes the machine sample on
// the machine sampler (its own lock) without holding this sampler's lock; everything after that happens in
// one stretch under the lock, so a pass or a reset called meanwhile runs either wholly before or wholly
// after that stretch.

#include "common/clock.hpp"
#include "platform/desktop_entry_files.hpp"
#include "platform/desktop_entry_refresher.hpp"
#include "process/listening_port.hpp"
#include "process/process_identity.hpp"
#include "pv_process_table.hpp"
#include "sampling/hardware_evidence_reader.hpp"
#include "sampling/live_snapshot.hpp"
#include "sampling/live_system_sampler.hpp"
#include "sampling/process_text_cache.hpp"
#include "sampling/process_time_counters.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pv {

class WorkloadSampler {
public:
    static constexpr double socketRescanInterval = 30;
    static constexpr int32_t socketRecordsPerProcess = 512;
    static constexpr std::size_t maximumProcessIDs = 65536;

    struct Sources {
        std::string procRoot = "/proc";
        std::string sysRoot = "/sys";
        // The proc tree is the kernel's procfs (false for a crafted tree in tests).
        bool live = true;
        // Dates each pass; processor rates and scan times on its uptime.
        std::shared_ptr<const Clock> clock = Clock::system();
        // For the machine sampler; its roots, liveness and clock are taken from the fields above.
        LiveSystemSampler::Sources system;
        // The applications folders' index that names the application of a process run in a desktop's
        // application unit or a Flatpak instance; without one, processes are named by their executables
        // alone. A pass that meets a desktop id the index lacks asks it for a refresh.
        std::shared_ptr<DesktopEntryRefresher> applications;
        // Without an index: the entry files of the desktop ids met, looked up directly (a short reader such
        // as the command-line capture, which cannot wait for a whole index).
        std::shared_ptr<DesktopEntryFiles> entryFiles;
    };

    // Over the real machine.
    WorkloadSampler();
    explicit WorkloadSampler(Sources sources);
    WorkloadSampler(const WorkloadSampler&) = delete;
    WorkloadSampler& operator=(const WorkloadSampler&) = delete;

    // Starts a new measurement window: every next processor reading is empty and every id of a later
    // scoped pass is read afresh. The socket cache is kept.
    void resetMeasurementWindow();

    // The full pass over every process; `includePorts` says whether the caller wants socket lists.
    LiveSnapshot sample(bool includePorts);

    // The scoped pass over the given process ids of the current user, in the given order (a repeated id is
    // read each time). Ids of another user, unreadable ids and ids that came to name another process count
    // as unavailable, in this pass and every later one until resetMeasurementWindow().
    LiveSnapshot sampleSelected(std::span<const int32_t> selectedSameUserPIDs);

private:
    struct PortList {
        std::vector<ListeningPort> ports;
        bool incomplete = false;
    };

    std::optional<double> rate(const ProcessIdentity& id, uint64_t nanos, double startUptime) const;
    LiveProcess row(const native::ProcessSample& sample, std::optional<double> cpu,
                    std::vector<ListeningPort> ports, bool portsIncomplete,
                    const ProcessTextCache::Applications& applications);
    ProcessTextCache::Applications applications();
    void endTexts();
    LiveSnapshot finish(Date date, double startUptime, std::vector<LiveProcess> rows, SystemSample machine,
                        int64_t unavailable);

    Sources sources_;
    LiveSystemSampler systemSampler_;

    std::mutex mutex_;
    HardwareEvidenceReader hardwareReader_;
    ProcessTimeCounters counters_;
    ProcessTextCache texts_;
    std::unordered_map<ProcessIdentity, PortList> sockets_;
    std::unordered_map<int32_t, uint64_t> scopedStarts_;
    std::unordered_set<int32_t> scopedUnavailable_;
    Date portsDate_ = LiveSnapshot::distantPast;
    native::ProcessTable table_;
    std::vector<int32_t> pids_;
    std::vector<PVPort> portBuffer_;
    std::string commandLine_; // reused for every argument list read
};

} // namespace pv
