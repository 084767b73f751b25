#pragma once

// What a sample knows about its moment beyond the machine counters: the application in front, the busy
// workloads, how much of the process table was readable, and the user's mark of a slow moment.
// Reading never cleans: texts read from JSON are kept exactly as stored.

#include "common/date.hpp"
#include "common/json.hpp"
#include "records/machine_evidence.hpp"
#include "records/memory_pressure_level.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The application that was frontmost.
struct ForegroundEvidence {
    // Characters kept by clean().
    static constexpr std::size_t cleanedLength = 120;

    std::string name{};
    std::optional<std::string> bundleID{};
    Date observedAt{};

    ForegroundEvidence() = default;
    // Cleans the name and, when given, the bundle identifier (a bundle identifier that cleans to the
    // empty text stays present); keeps the date.
    ForegroundEvidence(std::string_view name, std::optional<std::string_view> bundleID, Date observedAt);

    // The one cleaner for text from outside: drops user-perceived characters that start with a line break
    // (U+000A...U+000D, U+0085, U+2028, U+2029) or hold any scalar below U+0020 or equal to U+007F, keeps
    // everything else in order, and returns the first 120 user-perceived characters of what remains.
    // Invalid UTF-8 is first replaced with U+FFFD so the result can always be stored.
    static std::string clean(std::string_view text);

    bool operator==(const ForegroundEvidence&) const = default;
    Json toJson() const;
    static ForegroundEvidence fromJson(const Json& object);
};

// The user's mark of a slow moment.
struct IncidentMarker {
    Date date{};
    // Cleaned free text, normally the display text of a ReportedSymptom.
    std::string symptom{};
    // The last application other than this program that was in front (kept as given, not cleaned again).
    std::optional<ForegroundEvidence> foreground{};

    IncidentMarker() = default;
    IncidentMarker(Date date, std::string_view symptom, std::optional<ForegroundEvidence> foreground);

    bool operator==(const IncidentMarker&) const = default;
    Json toJson() const;
    static IncidentMarker fromJson(const Json& object);
};

// One workload (a group of processes) in one live sample. Built by the snapshot evidence builder only.
// Bytes are bytes, rates bytes per second, processor use in cores.
struct WorkloadEvidence {
    // Recording id: 64 lowercase hexadecimal characters, SHA-256 of the workload key.
    std::string id{};
    // Display name, cleaned, at most 120 characters.
    std::string name{};
    // Last path component of the working directory, cleaned; absent when none was derived.
    std::optional<std::string> project{};
    std::string association{};
    // Present exactly when cpuReadableCount >= 1.
    std::optional<double> cpuCores{};
    // Saturating sum of the members' resident memory.
    std::uint64_t residentBytes = 0;
    // Present exactly when resourceReadableCount >= 1; saturating sum.
    std::optional<std::uint64_t> footprintBytes{};
    std::optional<double> readBytesPerSecond{};
    std::optional<double> writtenBytesPerSecond{};
    std::int64_t processCount = 0;
    std::int64_t cpuReadableCount = 0;
    std::int64_t resourceReadableCount = 0;
    // For the workload of an application the desktop runs: its desktop id and its entry's Name=, cleaned.
    // Absent for every other workload and in evidence recorded before they were kept (optional keys, which
    // readers that do not know them ignore).
    std::optional<std::string> appID{};
    std::optional<std::string> appName{};

    bool operator==(const WorkloadEvidence&) const = default;
    Json toJson() const;
    static WorkloadEvidence fromJson(const Json& object);
};

// The incident context of one live sample.
struct IncidentSampleEvidence {
    // Largest number of workloads one sample carries.
    static constexpr std::size_t maximumWorkloads = 32;

    std::int64_t logicalCPUs = 0;
    // The snapshot's memory-pressure text as stored; this program writes the text of a MemoryPressureLevel.
    std::string pressure{};
    std::optional<ForegroundEvidence> foreground{};
    // At most 32, in selection order.
    std::vector<WorkloadEvidence> workloads{};
    std::int64_t readableProcesses = 0;
    std::int64_t unavailableProcesses = 0;
    double scanSeconds = 0;
    std::optional<HardwareEvidence> hardware{};
    std::int64_t newlyObservedProcesses = 0;
    std::int64_t noLongerObservedProcesses = 0;

    // The level the pressure text names; none for a text outside the level table.
    std::optional<MemoryPressureLevel> pressureLevel() const {
        return enumFromText<MemoryPressureLevel>(pressure);
    }

    bool operator==(const IncidentSampleEvidence&) const = default;
    Json toJson() const;
    static IncidentSampleEvidence fromJson(const Json& object);
};

} // namespace pv
