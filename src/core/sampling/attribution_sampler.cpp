/*
 * Measures processor use as the growth of each process's accumulated time between two passes. One
 * call of read lists the ids, reads each process, compares it with the counters kept from before,
 * and then derives the top processes, this program's own use and the workloads from the same list.
 * The first pass has no earlier counters, so it yields no percentages.
 */
#include "sampling/attribution_sampler.hpp"

#include "sampling/probe_text.hpp"
#include "sampling/recorded_workload_grouping.hpp"

#include <algorithm>
#include <unistd.h>

namespace pv {

AttributionSampler::AttributionSampler(std::shared_ptr<const Clock> clock)
    : clock_(std::move(clock)), table_(native::ProcessTable::Options{}) {}

AttributionSampler::AttributionSampler(std::string procRoot, bool live, std::shared_ptr<const Clock> clock)
    : clock_(std::move(clock)), table_(std::move(procRoot), live, native::ProcessTable::Options{}) {}

AttributionSampler::Reading AttributionSampler::read() {
    const double uptime = clock_->uptime();
    // The id buffer is reused between passes, so a failed listing must empty it or stale ids would
    // be read.
    if (!table_.list(pids_)) pids_.clear();
    if (pids_.size() > maximumProcessIDs) pids_.resize(maximumProcessIDs);

    std::vector<LiveProcess> processes;
    processes.reserve(pids_.size());
    native::ProcessSample sample;
    table_.beginPass();
    for (const int32_t pid : pids_) {
        if (pid <= 0 || !table_.read(pid, sample)) continue;
        // The start time is part of the identity, so a reused process id is not looked up as its
        // predecessor.
        const ProcessIdentity id{pid, sample.startMicros};
        std::optional<double> percent;
        if (const auto* before = counters_.previous(id)) {
            const double dt = uptime - before->uptime;
            // Outside these bounds the percentage stays empty rather than 0. Example: 500,000,000
            // ns gained over 2 s is 0.5 / 2 * 100 = 25 percent.
            if (dt >= minimumInterval && dt <= maximumInterval && sample.cpuNanos >= before->nanos)
                percent = static_cast<double>(sample.cpuNanos - before->nanos) / 1e9 / dt * 100;
        }
        // Recorded even when no percentage could be computed, so that the next pass has a
        // baseline.
        counters_.record(id, {sample.cpuNanos, uptime});
        processes.emplace_back(id, sample.ppid, sample.uid, probeText(sample.name),
                               std::string(sample.path.substr(0, sample.path.find('\0'))),
                               std::string(), percent, sample.residentBytes, sample.hasControllingTerminal,
                               false, std::vector<ListeningPort>{}, false, std::nullopt, std::nullopt,
                               std::nullopt);
    }
    table_.endPass();
    counters_.commit();

    Reading reading;
    // These pointers refer into the process list, so they must be used before the list is moved
    // into the grouping below.
    std::vector<const LiveProcess*> busy;
    for (const LiveProcess& p : processes)
        if (p.cpu() && *p.cpu() >= topProcessMinimumPercent) busy.push_back(&p);
    std::stable_sort(busy.begin(), busy.end(),
                     [](const LiveProcess* a, const LiveProcess* b) { return *a->cpu() > *b->cpu(); });
    // Percent of one core becomes cores here: 150 percent is 1.5.
    for (std::size_t i = 0; i < busy.size() && i < topProcessCount; ++i)
        reading.processes.push_back(ProcessObservation{busy[i]->id().pid, busy[i]->parent(), busy[i]->name(),
                                                       *busy[i]->cpu() / 100, busy[i]->memory()});

    // Searched in the full list, so use below the top-process minimum is still reported.
    const int32_t self = getpid();
    for (const LiveProcess& p : processes)
        if (p.id().pid == self) {
            if (p.cpu()) reading.samplerCPUCores = *p.cpu() / 100;
            break;
        }

    reading.workloads = RecordedWorkloadGrouping::group(std::move(processes));
    // Nothing here sorts the workloads, so which ones survive the cut depends on the order the
    // grouping returns.
    if (reading.workloads.size() > workloadCount) reading.workloads.resize(workloadCount);
    return reading;
}

} // namespace pv
