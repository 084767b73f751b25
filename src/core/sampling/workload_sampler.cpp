/*
 * Each pass takes its start times and the machine sample, then under the mutex reads processes
 * through the table, sets their processor time against the previous pass's counters and builds
 * rows with cached texts. sample() walks a whole listing and can attach ports remembered between
 * socket scans; sampleSelected() follows given ids and gives one up, until the window is reset,
 * once it cannot be matched. Both put their reads between beginPass and endPass, then commit
 * counters and texts before finish() assembles the snapshot.
 */
#include "sampling/workload_sampler.hpp"

#include "sampling/memory_pressure_reader.hpp"

#include <unistd.h>

namespace pv {
namespace {

constexpr native::ProcessTable::Options fullReading{.workingDirectory = true, .resourceUsage = true};

// Whether any process may have swapped memory: unless the machine sample says no swap is in use.
bool swapInUse(const SystemSample& machine) {
    return !machine.swapUsedBytes || *machine.swapUsedBytes > 0;
}

// The shared fields overwrite what the system sources held, so both samplers use the same roots
// and the same clock.
LiveSystemSampler::Sources systemSources(const WorkloadSampler::Sources& sources) {
    LiveSystemSampler::Sources system = sources.system;
    system.procRoot = sources.procRoot;
    system.sysRoot = sources.sysRoot;
    system.live = sources.live;
    system.clock = sources.clock;
    return system;
}

} // namespace

WorkloadSampler::WorkloadSampler() : WorkloadSampler(Sources{}) {}

// The other members are built from sources_, not from the moved-from argument, so sources_ has to
// be declared before them.
WorkloadSampler::WorkloadSampler(Sources sources)
    : sources_(std::move(sources)), systemSampler_(systemSources(sources_)),
      hardwareReader_(sources_.sysRoot), table_(sources_.procRoot, sources_.live, fullReading) {}

// Clears what rates and pinned ids rest on, so the next pass yields no rates; cached texts and
// ports stay. The mutex is released before the system sampler is called, as in the sampling
// methods.
void WorkloadSampler::resetMeasurementWindow() {
    {
        std::lock_guard lock(mutex_);
        counters_.clear();
        scopedStarts_.clear();
        scopedUnavailable_.clear();
    }
    systemSampler_.resetMeasurementWindow();
}

// Percent of one core: 3,000,000,000 ns more over 2 s give 150. There is no rate for an instance's
// first reading, for a counter that went down, or when the uptime has not advanced, which also
// keeps the divisor positive.
std::optional<double> WorkloadSampler::rate(const ProcessIdentity& id, uint64_t nanos,
                                            double startUptime) const {
    const auto* before = counters_.previous(id);
    if (before == nullptr || nanos < before->nanos || !(startUptime > before->uptime)) return std::nullopt;
    return static_cast<double>(nanos - before->nanos) / 1e9 / (startUptime - before->uptime) * 100;
}

// The index is preferred to the entry files. With neither, the result is returned as built and its
// enabled() is false.
ProcessTextCache::Applications WorkloadSampler::applications() {
    ProcessTextCache::Applications out;
    if (sources_.applications) {
        out.index = sources_.applications->index().get();
        out.generation = out.index->generation();
    } else if (sources_.entryFiles) {
        out.files = sources_.entryFiles.get();
    } else {
        return out;
    }
    // Captures this sampler and reads through table_, so the result must not outlive the sampler.
    out.flatpakInfo = [this](int32_t pid, std::string& text) { return table_.flatpakInfo(pid, text); };
    return out;
}

// The miss is asked about before commit(), which ends the pass it belongs to.
void WorkloadSampler::endTexts() {
    // An application installed since the index was read shows once a refresh has read its entry.
    if (texts_.missedApplication() && sources_.applications) sources_.applications->request();
    texts_.commit();
}

LiveProcess WorkloadSampler::row(const native::ProcessSample& s, std::optional<double> cpu,
                                 std::vector<ListeningPort> ports, bool portsIncomplete,
                                 const ProcessTextCache::Applications& applications) {
    // Without usage figures these fields stay absent, so a missing reading cannot pass for zero.
    const auto usage = [&](uint64_t value) { return s.hasRusage ? std::optional(value) : std::nullopt; };
    const ProcessIdentity id{s.pid, s.startMicros};
    // The reference holds until the next texts() call, so the row is built from it at once. The
    // command line is read only if the cache asks for it, and a failed read counts as no
    // arguments.
    const ProcessTextCache::Texts& t = texts_.texts(id, s.name, s.path, s.cwd, [this, pid = s.pid] {
        return table_.commandLine(pid, commandLine_) ? AgentIdentity::commandLineArguments(commandLine_)
                                                      : std::vector<std::string>();
    }, s.cgroup, applications);
    return LiveProcess(id, s.ppid, s.uid, t.name, t.executable, t.directory, cpu, s.residentBytes,
                       s.hasControllingTerminal, s.isSuspended, std::move(ports), portsIncomplete,
                       usage(s.footprintBytes), usage(s.diskReadBytes), usage(s.diskWrittenBytes), t.labels);
}

LiveSnapshot WorkloadSampler::sample(bool includePorts) {
    // Taken before any reading and shared by every row, so rates run from pass start to pass
    // start; finish() measures the scan time from it too.
    const double startUptime = sources_.clock->uptime();
    const Date date = sources_.clock->now();
    SystemSample machine = systemSampler_.sample(false);

    std::lock_guard lock(mutex_);
    int64_t unavailable = 0;
    if (!table_.list(pids_) || pids_.empty()) {
        // A listing that failed, or one without even this process, is counted once.
        pids_.clear();
        unavailable = 1;
    } else if (pids_.size() >= maximumProcessIDs) {
        // A listing exactly at the limit cannot be told from a cut one, so it counts as one
        // unavailable as well.
        pids_.resize(maximumProcessIDs); // the listing may be cut
        unavailable = 1;
    }

    bool rescan = false;
    std::optional<native::SocketTable> socketTable;
    // Between scans the lists in sockets_ are reused. Setting portsDate_ to the distant past makes
    // the next pass that wants ports scan again rather than wait out the interval.
    if (includePorts && date.since(portsDate_) >= socketRescanInterval) {
        rescan = true;
        socketTable = native::SocketTable::capture(sources_.procRoot);
        portBuffer_.assign(socketRecordsPerProcess, PVPort{});
    } else if (!includePorts) {
        sockets_.clear();
        portsDate_ = LiveSnapshot::distantPast;
    }

    std::vector<LiveProcess> rows;
    rows.reserve(pids_.size());
    const ProcessTextCache::Applications apps = applications();
    native::ProcessSample s;
    table_.beginPass(swapInUse(machine));
    for (const int32_t pid : pids_) {
        if (pid <= 0) continue;
        if (!table_.read(pid, s)) {
            // A process may end between the listing and this read; it is counted, not shown.
            ++unavailable;
            continue;
        }
        const ProcessIdentity id{pid, s.startMicros};
        const auto cpu = rate(id, s.cpuNanos, startUptime);
        // Goes into the current pass's list, so previous() keeps answering from the last pass
        // until commit().
        counters_.record(id, {s.cpuNanos, startUptime});

        if (rescan) {
            int32_t incomplete = 0;
            const int32_t n =
                table_.ports(pid, *socketTable, portBuffer_.data(), socketRecordsPerProcess, &incomplete);
            std::vector<ListeningPort> ports;
            for (int32_t i = 0; i < n; ++i)
                if (auto port = ListeningPort::fromProbe(portBuffer_[static_cast<std::size_t>(i)]))
                    ports.push_back(std::move(*port));
            // Keyed by pid and start time, so a reused pid does not inherit the ports of the
            // process before it.
            sockets_[id] = PortList{normalisedPorts(std::move(ports)), incomplete != 0};
        }
        // An instance without a list, such as one started since the last scan, is marked
        // incomplete: its ports are unknown, not absent.
        const auto cached = sockets_.find(id);
        if (cached == sockets_.end())
            rows.push_back(row(s, cpu, {}, true, apps));
        else
            rows.push_back(row(s, cpu, cached->second.ports, cached->second.incomplete, apps));
    }
    table_.endPass();
    counters_.commit();
    endTexts();
    // Must follow commit(): contains() looks at the committed pass, and earlier it would drop the
    // ports just stored for new instances.
    std::erase_if(sockets_, [this](const auto& entry) { return !counters_.contains(entry.first); });
    if (rescan) portsDate_ = date;

    return finish(date, startUptime, std::move(rows), std::move(machine), unavailable);
}

LiveSnapshot WorkloadSampler::sampleSelected(std::span<const int32_t> selectedSameUserPIDs) {
    const double startUptime = sources_.clock->uptime();
    const Date date = sources_.clock->now();
    SystemSample machine = systemSampler_.sample(false);

    std::lock_guard lock(mutex_);
    sockets_.clear();
    portsDate_ = LiveSnapshot::distantPast;

    const uid_t user = getuid();
    int64_t unavailable = 0;
    std::vector<LiveProcess> rows;
    rows.reserve(selectedSameUserPIDs.size());
    const ProcessTextCache::Applications apps = applications();
    native::ProcessSample s;
    table_.beginPass(swapInUse(machine));
    for (const int32_t pid : selectedSameUserPIDs) {
        // An id given up once is not read again, so it cannot come back as a different process.
        if (scopedUnavailable_.contains(pid)) {
            ++unavailable;
            continue;
        }
        // A start time of 0 could not tell this instance from a later one with the same pid, so it
        // is refused.
        if (!table_.read(pid, s) || s.uid != user || s.startMicros == 0) {
            scopedUnavailable_.insert(pid);
            ++unavailable;
            continue;
        }
        // The first successful read pins the start time: pid 500 pinned at 1000 is given up when
        // it later reads 9000.
        const auto pinned = scopedStarts_.find(pid);
        if (pinned != scopedStarts_.end() && pinned->second != s.startMicros) {
            // The id now names another process: what was asked for has ended.
            scopedUnavailable_.insert(pid);
            ++unavailable;
            continue;
        }
        scopedStarts_[pid] = s.startMicros;
        const ProcessIdentity id{pid, s.startMicros};
        const auto cpu = rate(id, s.cpuNanos, startUptime);
        counters_.record(id, {s.cpuNanos, startUptime});
        rows.push_back(row(s, cpu, {}, false, apps));
    }
    table_.endPass();
    counters_.commit();
    endTexts();

    return finish(date, startUptime, std::move(rows), std::move(machine), unavailable);
}

// Both callers hold the mutex here, and portsDate_ must already have its final value for this
// pass.
LiveSnapshot WorkloadSampler::finish(Date date, double startUptime, std::vector<LiveProcess> rows,
                                     SystemSample machine, int64_t unavailable) {
    const MemoryPressureLevel pressure = MemoryPressureReader::read(sources_.procRoot);
    HardwareEvidence hardware = hardwareReader_.read();
    // Copied out first, because machine is moved into the snapshot below.
    const std::optional<uint64_t> compressed =
        machine.memory ? std::optional(machine.memory->compressedBytes) : std::nullopt;
    // Read after the pressure and hardware readings, so their cost is part of the scan time.
    const double scanSeconds = sources_.clock->uptime() - startUptime;
    return LiveSnapshot(date, std::move(rows), std::move(machine), pressure, compressed, unavailable,
                        portsDate_, scanSeconds, std::move(hardware));
}

} // namespace pv
