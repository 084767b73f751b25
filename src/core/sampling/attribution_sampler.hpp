#pragma once

// Which processes and which workloads used the processor since the previous reading: the attribution part
// of a machine sample with processes (the timed diagnosis recorder's road, about one reading a second). It
// reads every visible process once per reading, so the live pass never uses it.

#include "common/clock.hpp"
#include "pv_process_table.hpp"
#include "records/recorded_workload.hpp"
#include "records/system_sample.hpp"
#include "sampling/process_time_counters.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pv {

class AttributionSampler {
public:
    static constexpr std::size_t topProcessCount = 16;
    static constexpr std::size_t workloadCount = 32;
    // Percent of one core a process needs to be among the top processes.
    static constexpr double topProcessMinimumPercent = 0.5;
    // Processor use is measured only between readings this far apart (seconds): closer readings are noise,
    // farther ones average over something else.
    static constexpr double minimumInterval = 0.1;
    static constexpr double maximumInterval = 6;
    static constexpr std::size_t maximumProcessIDs = 65536;

    struct Reading {
        std::vector<ProcessObservation> processes; // at most 16, busiest first
        std::vector<RecordedWorkload> workloads;   // at most 32, busiest first
        std::optional<double> samplerCPUCores;     // this program's own processor use, cores
    };

    // Over the real /proc, or over another proc tree (`live` says it is the kernel's procfs). Rates are
    // measured on the clock's uptime.
    explicit AttributionSampler(std::shared_ptr<const Clock> clock = Clock::system());
    AttributionSampler(std::string procRoot, bool live, std::shared_ptr<const Clock> clock);

    // One pass over every process. Never fails.
    Reading read();

    // Forgets the processor times, so the next reading has no percentages.
    void resetCounters() { counters_.clear(); }

private:
    std::shared_ptr<const Clock> clock_;
    native::ProcessTable table_;
    ProcessTimeCounters counters_;
    std::vector<int32_t> pids_;
};

} // namespace pv
