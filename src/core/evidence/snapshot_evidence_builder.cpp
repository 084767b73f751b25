#include "evidence/snapshot_evidence_builder.hpp"

#include "common/path_name.hpp"
#include "common/saturating.hpp"
#include "common/sha256.hpp"
#include "common/text.hpp"
#include "common/user_folders.hpp"
#include "process/process_understanding.hpp"
#include "process/workload_index.hpp"
#include "records/recorded_workload.hpp"
#include "sampling/recorded_workload_grouping.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

// One workload within one call. Its texts come from its first member and are made only for the workloads
// a sample selects: most processes of a crowded machine are workloads of their own that are never shown.
struct Group {
    const LiveProcess* first = nullptr; // the member that names the workload
    const LiveProcess* owner = nullptr; // the agent owner of that member, when the workload is its session
    const std::string* id = nullptr;    // the recording id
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

// The workloads of one call in order of first appearance, so the result does not depend on hashing. A
// workload keyed by a process ("process:" pid ":" start) is found by that identity, one keyed by an
// application ("app:" uid ":" path) by the key's text.
struct Grouping {
    std::unordered_map<ProcessIdentity, std::size_t> byProcess;
    std::unordered_map<std::string, std::size_t> byApp;
    std::vector<Group> groups;
};

using IORates = std::vector<ProcessIORateTracker::Rates>;

std::int64_t processorsOnline() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? count : 0;
}

// Texts cleaned for this sample, taken from those of the previous one where the raw text is the same: a
// workload that stays selected is not cut into characters again on every pass.
class CleanTexts {
public:
    explicit CleanTexts(std::unordered_map<std::string, std::string>& previous) : previous_(previous) {}

    std::string operator()(std::string raw) {
        if (const auto found = current_.find(raw); found != current_.end()) return found->second;
        if (auto kept = previous_.extract(raw); !kept.empty()) return current_.insert(std::move(kept)).position->second;
        std::string cleaned = ForegroundEvidence::clean(raw);
        return current_.emplace(std::move(raw), std::move(cleaned)).first->second;
    }
    // What the next sample starts from: the texts this one used.
    void keep() { previous_ = std::move(current_); }

private:
    std::unordered_map<std::string, std::string>& previous_;
    std::unordered_map<std::string, std::string> current_;
};

std::optional<std::string> projectOf(const std::string& directory, const std::string& home, CleanTexts& clean) {
    if (directory.empty() || directory == "/" || directory == home) return std::nullopt;
    // The folder is kept as the bytes that name it; its name is shown.
    return clean(text::shownText(lastPathComponent(directory)));
}

std::string processKey(const ProcessIdentity& id) {
    return fmt::format("process:{}:{}", id.pid, id.started);
}

std::string appKey(const LiveProcess& p) {
    return fmt::format("app:{}:{}", p.uid(), *p.appPath());
}

// A usable processor reading in percent of one core.
std::optional<double> usableCPU(const LiveProcess& p) {
    const auto& cpu = p.cpu();
    if (!cpu || !std::isfinite(*cpu) || *cpu < 0) return std::nullopt;
    return cpu;
}

// Adds one process's readings to its workload's sums and counts.
void addTo(Group& g, const LiveProcess& p, const ProcessIORateTracker::Rates& rates) {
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
    if (rates.read) {
        g.read += *rates.read;
        g.readCount += 1;
    }
    if (rates.written) {
        g.written += *rates.written;
        g.writtenCount += 1;
    }
}

// Every process once, folded into its workload: an agent session owns every process under it; otherwise an
// app bundle gathers its helpers; anything else stands alone.
Grouping groupWorkloads(const WorkloadIndex& index, const IORates& rates) {
    const std::vector<LiveProcess>& processes = index.processes();
    const std::vector<const LiveProcess*> owners = index.agentOwners();
    Grouping grouping;
    grouping.byProcess.reserve(processes.size());
    grouping.groups.reserve(processes.size());
    std::unordered_set<ProcessIdentity> walked;
    walked.reserve(processes.size());
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const LiveProcess& p = processes[i];
        if (!walked.insert(p.id()).second) continue;
        const LiveProcess* owner = owners[i];
        std::size_t slot = grouping.groups.size();
        bool added = false;
        if (owner != nullptr || !p.appPath()) {
            const ProcessIdentity& key = owner != nullptr ? owner->id() : p.id();
            const auto [it, fresh] = grouping.byProcess.try_emplace(key, slot);
            slot = it->second;
            added = fresh;
        } else {
            const auto [it, fresh] = grouping.byApp.try_emplace(appKey(p), slot);
            slot = it->second;
            added = fresh;
        }
        if (added) grouping.groups.push_back(Group{.first = &p, .owner = owner});
        addTo(grouping.groups[slot], p, rates[i]);
    }
    return grouping;
}

// Gives every workload its recording id: a key hashed once stays cached while it keeps appearing, and a key
// that did not appear in this call leaves the cache.
void assignRecordingIDs(Grouping& grouping, std::unordered_map<ProcessIdentity, std::string>& processIDs,
                        std::unordered_map<std::string, std::string>& appIDs) {
    std::erase_if(processIDs, [&](const auto& entry) { return !grouping.byProcess.contains(entry.first); });
    std::erase_if(appIDs, [&](const auto& entry) { return !grouping.byApp.contains(entry.first); });
    for (const auto& [identity, slot] : grouping.byProcess) {
        auto [it, added] = processIDs.try_emplace(identity);
        if (added) it->second = SnapshotEvidenceBuilder::recordingID(processKey(identity));
        grouping.groups[slot].id = &it->second;
    }
    for (const auto& [key, slot] : grouping.byApp) {
        auto [it, added] = appIDs.try_emplace(key);
        if (added) it->second = SnapshotEvidenceBuilder::recordingID(key);
        grouping.groups[slot].id = &it->second;
    }
}

// The evidence row of one workload, its texts made from its first member.
WorkloadEvidence evidenceRow(const Group& g, const WorkloadIndex& index, const std::string& home,
                             CleanTexts& clean) {
    const LiveProcess& p = *g.first;
    std::string name;
    std::string association;
    std::optional<std::string> project;
    std::optional<std::string> appID;
    std::optional<std::string> appName;
    if (g.owner != nullptr) {
        const LiveProcess& owner = *g.owner;
        name = fmt::format("{} \u00B7 PID {}", owner.agent().value_or(owner.name()), owner.id().pid);
        association = std::string(SnapshotEvidenceBuilder::agentAssociation);
        project = projectOf(owner.directory(), home, clean);
    } else if (p.appPath()) {
        // An application of one process has no helpers to speak for.
        name = g.count > 1 ? p.appDisplayName() + " & helpers" : p.appDisplayName();
        association = std::string(RecordedWorkloadGrouping::appAssociation(p));
        if (p.inDesktopApp() && p.appId()) {
            appID = clean(*p.appId());
            appName = clean(p.appDisplayName());
        }
    } else {
        // The nearest app bundle it was launched from, if any; a process launched from one has no project.
        const LiveProcess* carrier =
            index.nearestAncestor(p.id(), [](const LiveProcess& a) { return a.appPath().has_value(); });
        name = fmt::format("{} \u00B7 PID {}", p.name(), p.id().pid);
        association = carrier != nullptr
                          ? std::string(SnapshotEvidenceBuilder::launchAncestryPrefix) + carrier->name()
                          : std::string(SnapshotEvidenceBuilder::individualAssociation);
        if (carrier == nullptr) project = projectOf(p.directory(), home, clean);
    }
    return WorkloadEvidence{
        .id = *g.id,
        .name = clean(std::move(name)),
        .project = std::move(project),
        .association = std::move(association),
        .cpuCores = g.cpuCount >= 1 ? std::optional(g.cpu) : std::nullopt,
        .residentBytes = g.resident,
        .footprintBytes = g.resourceCount >= 1 ? std::optional(g.footprint) : std::nullopt,
        .readBytesPerSecond = g.readCount >= 1 ? std::optional(g.read) : std::nullopt,
        .writtenBytesPerSecond = g.writtenCount >= 1 ? std::optional(g.written) : std::nullopt,
        .processCount = g.count,
        .cpuReadableCount = g.cpuCount,
        .resourceReadableCount = g.resourceCount,
        .appID = std::move(appID),
        .appName = std::move(appName),
    };
}

// The processor leaders, then memory and disk leaders not already listed. Each order is the one a stable
// sort of the workloads in order of first appearance gives, but only its leaders are put in place.
std::vector<WorkloadEvidence> selectWorkloads(const Grouping& grouping, const WorkloadIndex& index,
                                              const std::string& home, CleanTexts& clean) {
    const std::vector<Group>& groups = grouping.groups;
    const auto cpuOf = [](const Group& g) { return g.cpuCount >= 1 ? g.cpu : -1.0; };
    const auto memoryOf = [](const Group& g) { return g.resourceCount >= 1 ? g.footprint : g.resident; };
    const auto diskOf = [](const Group& g) {
        return (g.readCount >= 1 ? g.read : 0.0) + (g.writtenCount >= 1 ? g.written : 0.0);
    };
    std::vector<std::size_t> order(groups.size());
    const auto leaders = [&](std::size_t limit, auto before) {
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const auto end = order.begin() + static_cast<std::ptrdiff_t>(std::min(limit, order.size()));
        std::partial_sort(order.begin(), end, order.end(), before);
        return std::vector<std::size_t>(order.begin(), end);
    };
    const auto byCPU = leaders(SnapshotEvidenceBuilder::processorRows, [&](std::size_t a, std::size_t b) {
        const double ca = cpuOf(groups[a]), cb = cpuOf(groups[b]);
        if (ca != cb) return ca > cb;
        return *groups[a].id < *groups[b].id;
    });
    const auto byMemory = leaders(SnapshotEvidenceBuilder::memoryRows, [&](std::size_t a, std::size_t b) {
        const std::uint64_t ma = memoryOf(groups[a]), mb = memoryOf(groups[b]);
        if (ma != mb) return ma > mb;
        return a < b;
    });
    const auto byDisk = leaders(SnapshotEvidenceBuilder::diskRows, [&](std::size_t a, std::size_t b) {
        const double da = diskOf(groups[a]), db = diskOf(groups[b]);
        if (da > db) return true;
        if (db > da) return false;
        return a < b;
    });

    std::vector<WorkloadEvidence> selected;
    std::vector<std::size_t> taken;
    const auto take = [&](const std::vector<std::size_t>& leaders) {
        for (const std::size_t g : leaders) {
            if (std::find(taken.begin(), taken.end(), g) != taken.end()) continue;
            taken.push_back(g);
            selected.push_back(evidenceRow(groups[g], index, home, clean));
        }
    };
    take(byCPU);
    take(byMemory);
    take(byDisk);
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
    processIDs_.clear();
    appIDs_.clear();
    cleanTexts_.clear();
}

std::string SnapshotEvidenceBuilder::recordingID(std::string_view workloadKey) {
    return sha256Hex(workloadKey);
}

SystemSample SnapshotEvidenceBuilder::sample(const LiveSnapshot& snapshot,
                                             std::optional<ForegroundEvidence> foreground,
                                             std::optional<HardwareEvidence> hardware, double monotonicTime) {
    const std::vector<LiveProcess>& processes = snapshot.processes();
    const IORates rates = rates_.updateInOrder(processes, monotonicTime);
    const WorkloadIndex index(snapshot.sharedProcesses());

    Grouping grouping = groupWorkloads(index, rates);
    assignRecordingIDs(grouping, processIDs_, appIDs_);
    CleanTexts clean(cleanTexts_);
    std::vector<WorkloadEvidence> selected = selectWorkloads(grouping, index, host_.homeFolder, clean);
    clean.keep();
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
