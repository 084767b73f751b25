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
    const auto rates = rates_.update(processes, monotonicTime);
    const WorkloadIndex index(processes);

    // Grouping, in order of first appearance so the result does not depend on hashing.
    std::unordered_map<std::string, std::size_t> groupByKey;
    std::vector<std::pair<std::string, Group>> groups;
    std::unordered_set<ProcessIdentity> walked;
    walked.reserve(processes.size());
    for (const LiveProcess& p : index.processes()) {
        if (!walked.insert(p.id()).second) continue;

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
            project = projectOf(owner->directory(), host_.homeFolder);
        } else if (carrier == nullptr) {
            project = projectOf(p.directory(), host_.homeFolder);
        }

        std::string key, name, association;
        if (owner != nullptr) {
            key = processKey(owner->id());
            name = fmt::format("{} \u00B7 PID {}", owner->agent().value_or(owner->name()), owner->id().pid);
            association = agentAssociation;
        } else if (p.appPath()) {
            key = fmt::format("app:{}:{}", p.uid(), *p.appPath());
            name = ProcessUnderstanding::appDisplayName(*p.appPath()) + " & helpers";
            association = RecordedWorkload::appBundleAssociation;
        } else {
            key = processKey(p.id());
            name = fmt::format("{} \u00B7 PID {}", p.name(), p.id().pid);
            association = carrier != nullptr ? std::string(launchAncestryPrefix) + carrier->name()
                                             : std::string(individualAssociation);
        }

        auto [slot, added] = groupByKey.try_emplace(key, groups.size());
        if (added) {
            groups.emplace_back(key, Group{.name = ForegroundEvidence::clean(name),
                                           .project = std::move(project),
                                           .association = std::move(association)});
        }
        Group& g = groups[slot->second].second;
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

    // Recording ids: a key hashed once stays cached while it keeps appearing.
    std::erase_if(recordingIDs_, [&](const auto& entry) { return !groupByKey.contains(entry.first); });
    std::vector<WorkloadEvidence> rows;
    rows.reserve(groups.size());
    for (auto& [key, g] : groups) {
        auto [it, added] = recordingIDs_.try_emplace(key);
        if (added) it->second = recordingID(key);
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

    // Selection: the processor leaders, then memory and disk leaders not already listed.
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
    take(byCPU, processorRows);
    take(byMemory, memoryRows);
    take(byDisk, diskRows);

    // Arrivals and departures since the previous sample.
    std::unordered_set<ProcessIdentity> present;
    present.reserve(processes.size());
    for (const auto& p : processes)
        present.insert(p.id());
    std::int64_t newlyObserved = 0, noLongerObserved = 0;
    if (previousIdentities_) {
        for (const auto& id : present)
            if (!previousIdentities_->contains(id)) ++newlyObserved;
        for (const auto& id : *previousIdentities_)
            if (!present.contains(id)) ++noLongerObserved;
    }
    previousIdentities_ = std::move(present);

    // Top processes by processor use.
    std::vector<const LiveProcess*> busy;
    for (const auto& p : processes)
        if (p.cpu() && *p.cpu() >= topProcessMinimumPercent) busy.push_back(&p);
    std::stable_sort(busy.begin(), busy.end(),
                     [](const LiveProcess* a, const LiveProcess* b) { return *a->cpu() > *b->cpu(); });
    if (busy.size() > topProcessCount) busy.resize(topProcessCount);
    std::vector<ProcessObservation> top;
    top.reserve(busy.size());
    for (const LiveProcess* p : busy)
        top.push_back(ProcessObservation{.id = p->id().pid,
                                         .parentID = p->parent(),
                                         .name = p->name(),
                                         .cpuCores = *p->cpu() / 100.0,
                                         .residentBytes = p->memory()});

    // This program's own processor use; a reading that is not a finite number is no reading.
    std::optional<double> ownCPU;
    for (const auto& p : processes) {
        if (p.id().pid != host_.ownPID) continue;
        if (p.cpu() && std::isfinite(*p.cpu())) ownCPU = *p.cpu() / 100.0;
        break;
    }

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

    SystemSample result = snapshot.system();
    result.processes = std::move(top);
    result.samplerCPUCores = ownCPU;
    result.workloads = std::move(recorded);
    result.incident = IncidentSampleEvidence{
        .logicalCPUs = host_.activeProcessorCount != nullptr ? host_.activeProcessorCount() : 0,
        .pressure = std::string(enumText(snapshot.pressure())),
        .foreground = std::move(foreground),
        .workloads = std::move(selected),
        .readableProcesses = static_cast<std::int64_t>(processes.size()),
        .unavailableProcesses = snapshot.unavailableProcesses(),
        .scanSeconds = snapshot.scanSeconds(),
        .hardware = hardware ? std::move(hardware) : snapshot.hardware(),
        .newlyObservedProcesses = newlyObserved,
        .noLongerObservedProcesses = noLongerObserved,
    };
    result.responsiveness = std::nullopt;
    return result;
}

} // namespace pv
