#include "evidence/snapshot_evidence_builder.hpp"

#include "common/path_name.hpp"
#include "common/saturating.hpp"
#include "common/sha256.hpp"
#include "common/user_folders.hpp"
#include "process/process_understanding.hpp"
#include "process/workload_index.hpp"
#include "records/recorded_workload.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

// One workload within one call.
struct Group {
    std::string name;
    std::optional<std::string> project;
    std::string association;
    double cpu = 0;
    std::uint64_t resident = 0;
    std::uint64_t footprint = 0;
    double read = 0;
    double written = 0;
    std::int64_t count = 0;
    std::int64_t cpuCount = 0;
    std::int64_t resourceCount = 0;
    std::int64_t readCount = 0;
    std::int64_t writtenCount = 0;
};

// The workloads of one call in order of first appearance, so the result does not depend on hashing.
struct Grouping {
    std::unordered_map<std::string, std::size_t> slotByKey;
    std::vector<std::pair<std::string, Group>> groups;
};

// Where one process belongs: the key of its workload and what the workload is called.
struct Membership {
    std::string key;
    std::string name;
    std::string association;
    std::optional<std::string> project;
};

using IORates = std::unordered_map<ProcessIdentity, ProcessIORateTracker::Rates>;

std::int64_t processorsOnline() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? count : 0;
}

std::optional<std::string> projectOf(const std::string& directory, const std::string& home) {
    if (directory.empty() || directory == "/" || directory == home) return std::nullopt;
    return ForegroundEvidence::clean(lastPathComponent(directory));
}

std::string processKey(const ProcessIdentity& id) {
    return fmt::format("process:{}:{}", id.pid, id.started);
}

// A usable processor reading in percent of one core.
std::optional<double> usableCPU(const LiveProcess& p) {
    const auto& cpu = p.cpu();
    if (!cpu || !std::isfinite(*cpu) || *cpu < 0) return std::nullopt;
    return cpu;
}

// An agent session owns every process under it; otherwise an app bundle gathers its helpers; anything else
// stands alone, naming the nearest app bundle it was launched from.
Membership membershipOf(const LiveProcess& p, const WorkloadIndex& index, const std::string& home) {
    const LiveProcess* owner = index.agentOwner(p);
    const LiveProcess* carrier = p.appPath() ? &p : nullptr;
    if (carrier == nullptr) {
        for (const LiveProcess* ancestor : index.ancestors(p))
            if (ancestor->appPath()) {
                carrier = ancestor;
                break;
            }
    }

    std::optional<std::string> project;
    if (owner != nullptr) {
        project = projectOf(owner->directory(), home);
    } else if (carrier == nullptr) {
        project = projectOf(p.directory(), home);
    }

    if (owner != nullptr) {
        return Membership{
            .key = processKey(owner->id()),
            .name = fmt::format("{} \u00B7 PID {}", owner->agent().value_or(owner->name()), owner->id().pid),
            .association = std::string(SnapshotEvidenceBuilder::agentAssociation),
            .project = std::move(project),
        };
    }
    if (p.appPath()) {
        return Membership{
            .key = fmt::format("app:{}:{}", p.uid(), *p.appPath()),
            .name = ProcessUnderstanding::appDisplayName(*p.appPath()) + " & helpers",
            .association = std::string(RecordedWorkload::appBundleAssociation),
            .project = std::move(project),
        };
    }
    return Membership{
        .key = processKey(p.id()),
        .name = fmt::format("{} \u00B7 PID {}", p.name(), p.id().pid),
        .association = carrier != nullptr
                           ? std::string(SnapshotEvidenceBuilder::launchAncestryPrefix) + carrier->name()
                           : std::string(SnapshotEvidenceBuilder::individualAssociation),
        .project = std::move(project),
    };
}

// Adds one process's readings to its workload's sums and counts.
void addTo(Group& g, const LiveProcess& p, const IORates& rates) {
    g.count += 1;
    if (const auto cpu = usableCPU(p)) {
        g.cpu += *cpu / 100.0;
        g.cpuCount += 1;
    }
    g.resident = saturatingAdd(g.resident, p.memory());
    if (p.footprint()) {
        g.footprint = saturatingAdd(g.footprint, *p.footprint());
        g.resourceCount += 1;
    }
    if (const auto it = rates.find(p.id()); it != rates.end()) {
        if (it->second.read) {
            g.read += *it->second.read;
            g.readCount += 1;
        }
        if (it->second.written) {
            g.written += *it->second.written;
            g.writtenCount += 1;
        }
    }
}

// Every process once, folded into its workload.
Grouping groupWorkloads(const WorkloadIndex& index, const IORates& rates, const std::string& home) {
    Grouping grouping;
    std::unordered_set<ProcessIdentity> walked;
    walked.reserve(index.processes().size());
    for (const LiveProcess& p : index.processes()) {
        if (!walked.insert(p.id()).second) continue;
        Membership m = membershipOf(p, index, home);
        auto [slot, added] = grouping.slotByKey.try_emplace(m.key, grouping.groups.size());
        if (added) {
            grouping.groups.emplace_back(m.key, Group{.name = ForegroundEvidence::clean(m.name),
                                                      .project = std::move(m.project),
                                                      .association = std::move(m.association)});
        }
        addTo(grouping.groups[slot->second].second, p, rates);
    }
    return grouping;
}

// One evidence row per workload, under its recording id: a key hashed once stays cached while it keeps
// appearing, and a key that did not appear in this call leaves the cache.
std::vector<WorkloadEvidence> workloadRows(Grouping& grouping,
                                           std::unordered_map<std::string, std::string>& recordingIDs) {
    std::erase_if(recordingIDs, [&](const auto& entry) { return !grouping.slotByKey.contains(entry.first); });
    std::vector<WorkloadEvidence> rows;
    rows.reserve(grouping.groups.size());
    for (auto& [key, g] : grouping.groups) {
        auto [it, added] = recordingIDs.try_emplace(key);
        if (added) it->second = SnapshotEvidenceBuilder::recordingID(key);
        rows.push_back(WorkloadEvidence{
            .id = it->second,
            .name = std::move(g.name),
            .project = std::move(g.project),
            .association = std::move(g.association),
            .cpuCores = g.cpuCount >= 1 ? std::optional(g.cpu) : std::nullopt,
            .residentBytes = g.resident,
            .footprintBytes = g.resourceCount >= 1 ? std::optional(g.footprint) : std::nullopt,
            .readBytesPerSecond = g.readCount >= 1 ? std::optional(g.read) : std::nullopt,
            .writtenBytesPerSecond = g.writtenCount >= 1 ? std::optional(g.written) : std::nullopt,
            .processCount = g.count,
            .cpuReadableCount = g.cpuCount,
            .resourceReadableCount = g.resourceCount,
        });
    }
    return rows;
}

// The processor leaders, then memory and disk leaders not already listed.
std::vector<WorkloadEvidence> selectWorkloads(const std::vector<WorkloadEvidence>& rows) {
    std::vector<const WorkloadEvidence*> byCPU, byMemory, byDisk;
    for (const auto& row : rows) {
        byCPU.push_back(&row);
        byMemory.push_back(&row);
        byDisk.push_back(&row);
    }
    std::stable_sort(byCPU.begin(), byCPU.end(), [](const WorkloadEvidence* a, const WorkloadEvidence* b) {
        const double ca = a->cpuCores.value_or(-1), cb = b->cpuCores.value_or(-1);
        if (ca != cb) return ca > cb;
        return a->id < b->id;
    });
    const auto memoryOf = [](const WorkloadEvidence* w) {
        return w->footprintBytes.value_or(w->residentBytes);
    };
    std::stable_sort(
        byMemory.begin(), byMemory.end(),
        [&](const WorkloadEvidence* a, const WorkloadEvidence* b) { return memoryOf(a) > memoryOf(b); });
    const auto diskOf = [](const WorkloadEvidence* w) {
        return w->readBytesPerSecond.value_or(0) + w->writtenBytesPerSecond.value_or(0);
    };
    std::stable_sort(byDisk.begin(), byDisk.end(), [&](const WorkloadEvidence* a, const WorkloadEvidence* b) {
        return diskOf(a) > diskOf(b);
    });

    std::vector<WorkloadEvidence> selected;
    std::unordered_set<std::string_view> selectedIDs;
    const auto take = [&](const std::vector<const WorkloadEvidence*>& order, std::size_t limit) {
        for (std::size_t i = 0; i < order.size() && i < limit; ++i)
            if (selectedIDs.insert(order[i]->id).second) selected.push_back(*order[i]);
    };
    take(byCPU, SnapshotEvidenceBuilder::processorRows);
    take(byMemory, SnapshotEvidenceBuilder::memoryRows);
    take(byDisk, SnapshotEvidenceBuilder::diskRows);
    return selected;
}

struct Arrivals {
    std::int64_t newlyObserved = 0;
    std::int64_t noLongerObserved = 0;
};

// Processes that appeared or vanished since the previous call; none before the first. `previous` becomes
// this call's processes.
Arrivals countArrivals(const std::vector<LiveProcess>& processes,
                       std::optional<std::unordered_set<ProcessIdentity>>& previous) {
    std::unordered_set<ProcessIdentity> present;
    present.reserve(processes.size());
    for (const auto& p : processes)
        present.insert(p.id());
    Arrivals arrivals;
    if (previous) {
        for (const auto& id : present)
            if (!previous->contains(id)) ++arrivals.newlyObserved;
        for (const auto& id : *previous)
            if (!present.contains(id)) ++arrivals.noLongerObserved;
    }
    previous = std::move(present);
    return arrivals;
}

// The busiest processes by processor use, at most 16, each using at least half a percent of a core.
std::vector<ProcessObservation> topProcesses(const std::vector<LiveProcess>& processes) {
    std::vector<const LiveProcess*> busy;
    for (const auto& p : processes)
        if (p.cpu() && *p.cpu() >= SnapshotEvidenceBuilder::topProcessMinimumPercent) busy.push_back(&p);
    std::stable_sort(busy.begin(), busy.end(),
                     [](const LiveProcess* a, const LiveProcess* b) { return *a->cpu() > *b->cpu(); });
    if (busy.size() > SnapshotEvidenceBuilder::topProcessCount)
        busy.resize(SnapshotEvidenceBuilder::topProcessCount);
    std::vector<ProcessObservation> top;
    top.reserve(busy.size());
    for (const LiveProcess* p : busy)
        top.push_back(ProcessObservation{.id = p->id().pid,
                                         .parentID = p->parent(),
                                         .name = p->name(),
                                         .cpuCores = *p->cpu() / 100.0,
                                         .residentBytes = p->memory()});
    return top;
}

// This program's own processor use; a reading that is not a finite number is no reading.
std::optional<double> ownProcessorUse(const std::vector<LiveProcess>& processes, std::int32_t ownPID) {
    for (const auto& p : processes) {
        if (p.id().pid != ownPID) continue;
        if (p.cpu() && std::isfinite(*p.cpu())) return *p.cpu() / 100.0;
        break;
    }
    return std::nullopt;
}

// The selected workloads that have a processor reading, named with their project.
std::vector<RecordedWorkload> recordedWorkloads(const std::vector<WorkloadEvidence>& selected) {
    std::vector<RecordedWorkload> recorded;
    for (const auto& row : selected) {
        if (!row.cpuCores) continue;
        recorded.push_back(RecordedWorkload{
            .id = row.id,
            .name = row.project ? row.name + " \u00B7 " + *row.project : row.name,
            .association = row.association,
            .cpuCores = *row.cpuCores,
            .processCount = row.processCount,
        });
    }
    return recorded;
}

} // namespace

SnapshotEvidenceBuilder::Host SnapshotEvidenceBuilder::Host::current() {
    return Host{UserFolders::home(), static_cast<std::int32_t>(::getpid()), &processorsOnline};
}

SnapshotEvidenceBuilder::SnapshotEvidenceBuilder() : SnapshotEvidenceBuilder(Host::current()) {}

SnapshotEvidenceBuilder::SnapshotEvidenceBuilder(Host host) : host_(std::move(host)) {}

void SnapshotEvidenceBuilder::reset() {
    rates_.reset();
    previousIdentities_.reset();
    recordingIDs_.clear();
}

std::string SnapshotEvidenceBuilder::recordingID(std::string_view workloadKey) {
    return sha256Hex(workloadKey);
}

SystemSample SnapshotEvidenceBuilder::sample(const LiveSnapshot& snapshot,
                                             std::optional<ForegroundEvidence> foreground,
                                             std::optional<HardwareEvidence> hardware, double monotonicTime) {
    const std::vector<LiveProcess>& processes = snapshot.processes();
    const IORates rates = rates_.update(processes, monotonicTime);
    const WorkloadIndex index(processes);

    Grouping grouping = groupWorkloads(index, rates, host_.homeFolder);
    std::vector<WorkloadEvidence> selected = selectWorkloads(workloadRows(grouping, recordingIDs_));
    const Arrivals arrivals = countArrivals(processes, previousIdentities_);

    SystemSample result = snapshot.system();
    result.processes = topProcesses(processes);
    result.samplerCPUCores = ownProcessorUse(processes, host_.ownPID);
    result.workloads = recordedWorkloads(selected);
    result.incident = IncidentSampleEvidence{
        .logicalCPUs = host_.activeProcessorCount != nullptr ? host_.activeProcessorCount() : 0,
        .pressure = std::string(enumText(snapshot.pressure())),
        .foreground = std::move(foreground),
        .workloads = std::move(selected),
        .readableProcesses = static_cast<std::int64_t>(processes.size()),
        .unavailableProcesses = snapshot.unavailableProcesses(),
        .scanSeconds = snapshot.scanSeconds(),
        .hardware = hardware ? std::move(hardware) : snapshot.hardware(),
        .newlyObservedProcesses = arrivals.newlyObserved,
        .noLongerObservedProcesses = arrivals.noLongerObserved,
    };
    result.responsiveness = std::nullopt;
    return result;
}

} // namespace pv
