#pragma once

// One whole-machine reading with its top processes and the thermal state. Records validate nothing on
// construction or reading; an empty reading stays empty and is never replaced by zero.

#include "common/date.hpp"
#include "common/json.hpp"
#include "records/incident_evidence.hpp"
#include "records/machine_evidence.hpp"
#include "records/recorded_workload.hpp"
#include "records/responsiveness_evidence.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// The thermal state at the moment of a sample. The raw texts are also the words pages show.
enum class ThermalCondition { nominal, fair, serious, critical, unavailable };

template <> struct JsonEnumTable<ThermalCondition> {
    static constexpr std::array entries{
        std::pair{ThermalCondition::nominal, std::string_view("nominal")},
        std::pair{ThermalCondition::fair, std::string_view("fair")},
        std::pair{ThermalCondition::serious, std::string_view("serious")},
        std::pair{ThermalCondition::critical, std::string_view("critical")},
        std::pair{ThermalCondition::unavailable, std::string_view("unavailable")},
    };
};

// How severe a thermal state is, for finding the worst of several: unavailable 0, nominal 1, fair 2,
// serious 3, critical 4. The enum's own order is that of its texts, not of severity.
constexpr int thermalRank(ThermalCondition condition) {
    switch (condition) {
    case ThermalCondition::unavailable:
        return 0;
    case ThermalCondition::nominal:
        return 1;
    case ThermalCondition::fair:
        return 2;
    case ThermalCondition::serious:
        return 3;
    case ThermalCondition::critical:
        return 4;
    }
    return 0;
}

// One process as seen in one sample.
struct ProcessObservation {
    std::int32_t id = 0;
    std::int32_t parentID = 0;
    std::string name{};
    // Processor use in cores (1.0 = one core fully busy).
    double cpuCores = 0;
    std::uint64_t residentBytes = 0;

    bool operator==(const ProcessObservation&) const = default;
    Json toJson() const;
    static ProcessObservation fromJson(const Json& object);
};

// One whole-machine sample.
struct SystemSample {
    Date timestamp{};
    // Machine-wide processor use, cores in use.
    std::optional<double> usedCPUCores{};
    // Estimated fraction of physical memory available without swapping (MemAvailable), 0...1.
    std::optional<double> memoryHeadroomRatio{};
    std::optional<std::uint64_t> swapUsedBytes{};
    // Free space on the volume of the user's home folder.
    std::optional<std::int64_t> diskFreeBytes{};
    ThermalCondition thermal = ThermalCondition::unavailable;
    // The top processes by processor use, as the producer chose them (may be empty).
    std::vector<ProcessObservation> processes{};
    // Processor use of this program's own process, cores.
    std::optional<double> samplerCPUCores{};
    std::optional<MemoryEvidence> memory{};
    std::optional<PowerEvidence> power{};
    // Absent and present-but-empty are different values and stay different through JSON.
    std::optional<std::vector<RecordedWorkload>> workloads{};
    std::optional<IncidentSampleEvidence> incident{};
    std::optional<ResponsivenessEvidence> responsiveness{};

    // A copy with `responsiveness` set to `evidence`, every other field unchanged.
    SystemSample withResponsiveness(ResponsivenessEvidence evidence) const;

    bool operator==(const SystemSample&) const = default;
    Json toJson() const;
    static SystemSample fromJson(const Json& object);
};

} // namespace pv
