#pragma once

#include "evidence/process_io_rate_tracker.hpp"
#include "process/process_identity.hpp"
#include "records/incident_evidence.hpp"
#include "records/machine_evidence.hpp"
#include "records/system_sample.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pv {

// Turns one LiveSnapshot into one evidence SystemSample: the machine readings, the busiest processes, every
// process folded into a workload (an agent session, an application with its helpers, or one process) under
// an anonymous but stable recording id, up to 32 selected workloads, disk byte rates between passes, and
// the processes that appeared or vanished since the previous sample. Never acts on a process.
//
// A plain value; one owner uses it at a time.
class SnapshotEvidenceBuilder {
public:
    static constexpr std::string_view agentAssociation =
        "Observed agent ancestry; project is working-directory context";
    static constexpr std::string_view launchAncestryPrefix = "Observed launch ancestry from ";
    static constexpr std::string_view individualAssociation = "Individual process; ownership unavailable";

    static constexpr std::size_t processorRows = 16;
    static constexpr std::size_t memoryRows = 8;
    static constexpr std::size_t diskRows = 8;
    static constexpr std::size_t topProcessCount = 16;
    // Percent of one core a process needs to be among the top processes.
    static constexpr double topProcessMinimumPercent = 0.5;

    // What the builder reads of the machine it runs on.
    struct Host {
        std::string homeFolder;
        std::int32_t ownPID = 0;
        std::int64_t (*activeProcessorCount)() = nullptr;

        // This user's home folder, this process and the processors online now.
        static Host current();
    };

    SnapshotEvidenceBuilder();
    explicit SnapshotEvidenceBuilder(Host host);

    // Forgets rates, previous identities and cached ids, so nothing spans a pause or a sleep. Ids come back
    // identical because they depend on the workload key alone.
    void reset();

    // `monotonicTime` is seconds on a monotonic clock; `hardware`, when given, replaces the snapshot's.
    SystemSample sample(const LiveSnapshot& snapshot, std::optional<ForegroundEvidence> foreground,
                        std::optional<HardwareEvidence> hardware, double monotonicTime);

    // The 64-digit lowercase hexadecimal SHA-256 of the key's UTF-8 bytes; the same in every run.
    static std::string recordingID(std::string_view workloadKey);

private:
    ProcessIORateTracker rates_;
    std::optional<std::unordered_set<ProcessIdentity>> previousIdentities_;
    // Recording ids of the workloads of the previous sample: those keyed by a process under its identity,
    // those keyed by an application under the key's text.
    std::unordered_map<ProcessIdentity, std::string> processIDs_;
    std::unordered_map<std::string, std::string> appIDs_;
    // The names and projects of the previous sample's selected workloads, cleaned, by their raw texts.
    std::unordered_map<std::string, std::string> cleanTexts_;
    Host host_;
};

} // namespace pv
