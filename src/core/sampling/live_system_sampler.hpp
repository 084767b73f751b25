#pragma once

// One whole-machine sample per call: processor cores in use, memory headroom, swap in use, free disk,
// thermal condition, memory and power evidence and, when asked, which processes and workloads used the
// processor.
//
//   usedCPUCores         per-processor ticks of /proc/stat between two samples
//   memoryHeadroomRatio  MemAvailable / MemTotal of /proc/meminfo, at most 1: the kernel's own estimate of
//                        what can be had without swapping (inactive anonymous memory is not reclaimable
//                        without swap, so free + inactive would overstate it)
//   swapUsedBytes        SwapTotal - SwapFree of /proc/meminfo
//   diskFreeBytes        statvfs of the user's home folder: blocks available to unprivileged users
//   thermal              the processor thermal zones against their trip points (ThermalConditionReader)

#include "common/clock.hpp"
#include "records/system_sample.hpp"
#include "records/system_sampling.hpp"
#include "sampling/attribution_sampler.hpp"
#include "sampling/memory_evidence_reader.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The last free-space query, reused for up to a minute.
struct DiskCapacityCache {
    static constexpr double reuseSeconds = 60;

    struct Query {
        Date date;
        std::optional<int64_t> value; // an absent result is reused like a value
    };
    std::optional<Query> previous;

    // The held value when it was queried less than 60 s before `now` (and not after it: a clock set back
    // queries again); otherwise the result of `query`, which is then held.
    std::optional<int64_t> value(Date now, const std::function<std::optional<int64_t>()>& query);
};

class LiveSystemSampler final : public SystemSampling {
public:
    struct Sources {
        std::string procRoot = "/proc";
        std::string sysRoot = "/sys";
        // The folder whose volume's free space is reported; empty means the current user's home folder.
        std::string homeFolder;
        // The proc tree is the kernel's procfs (false for a crafted tree in tests).
        bool live = true;
        // Dates the sample; processor rates on its uptime, swap rates on its time since boot.
        std::shared_ptr<const Clock> clock = Clock::system();
        // Free bytes of the volume of a folder; absent when it cannot be asked.
        std::function<std::optional<int64_t>(const std::string&)> freeSpace = availableBytes;
    };

    // Per-processor ticks summed over the processors: busy = user + nice + system + irq + softirq, total =
    // busy + idle + iowait. Stolen time (a hypervisor running someone else) is neither: the processor was
    // not this machine's to use.
    struct ProcessorTicks {
        uint64_t busy = 0;
        uint64_t total = 0;
        int processors = 0;
    };

    // Over the real machine.
    LiveSystemSampler();
    explicit LiveSystemSampler(Sources sources);

    // The same as sample(true).
    SystemSample sample() override { return sample(true); }
    // One sample; never fails: what cannot be read is absent.
    SystemSample sample(bool includeProcesses);
    void resetMeasurementWindow() override;

    // Blocks available to an unprivileged user on the folder's volume, in bytes.
    static std::optional<int64_t> availableBytes(const std::string& folder);

    // The per-processor lines of /proc/stat ("cpu0 ...", "cpu1 ..."); absent when there are none, one is
    // malformed, or the text ends inside them: in a line, or, when the read `mayBeCut`, before any other
    // line followed them.
    static std::optional<ProcessorTicks> processorTicks(std::string_view statText, bool mayBeCut = false);

    // The ratio of the sample: min(1, available / physical), absent for 0 physical memory.
    static std::optional<double> headroomRatio(uint64_t availableBytes, uint64_t physical);

private:
    std::optional<double> readUsedCPUCores();
    std::optional<int64_t> readDiskFree();

    std::mutex mutex_;
    Sources sources_;
    std::optional<std::pair<uint64_t, uint64_t>> previousCPUTicks_; // (busy, total)
    AttributionSampler attributionSampler_;
    MemoryEvidenceReader memoryReader_;
    DiskCapacityCache diskCapacity_;
    std::vector<char> statBuffer_;
};

} // namespace pv
