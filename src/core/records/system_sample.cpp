/*
 * Converts process observations and machine samples to JSON objects and back, and makes a copy of
 * a sample with other responsiveness evidence. Each toJson is paired with a fromJson that uses the
 * same keys, so a key changed on one side alone would no longer be read back. Fields that may be
 * absent go through putOptional and optional, the others through put and require. Nothing here
 * checks ranges: a value passes through as it is held.
 */
#include "records/system_sample.hpp"

namespace pv {

Json ProcessObservation::toJson() const {
    Json j = Json::object();
    json::put(j, "id", id);
    json::put(j, "parentID", parentID);
    json::put(j, "name", name);
    json::put(j, "cpuCores", cpuCores);
    json::put(j, "residentBytes", residentBytes);
    return j;
}

ProcessObservation ProcessObservation::fromJson(const Json& j) {
    // Designated initializers must follow the order in which the struct declares its fields, so
    // reordering the header means reordering this list.
    return ProcessObservation{
        .id = json::require<std::int32_t>(j, "id"),
        .parentID = json::require<std::int32_t>(j, "parentID"),
        .name = json::require<std::string>(j, "name"),
        .cpuCores = json::require<double>(j, "cpuCores"),
        .residentBytes = json::require<std::uint64_t>(j, "residentBytes"),
    };
}

SystemSample SystemSample::withResponsiveness(ResponsivenessEvidence evidence) const {
    // Copying the whole sample first means that a field added to the struct later is carried along
    // without a change here.
    SystemSample copy = *this;
    copy.responsiveness = std::move(evidence);
    return copy;
}

Json SystemSample::toJson() const {
    Json j = Json::object();
    json::put(j, "timestamp", timestamp);
    json::putOptional(j, "usedCPUCores", usedCPUCores);
    json::putOptional(j, "memoryHeadroomRatio", memoryHeadroomRatio);
    json::putOptional(j, "swapUsedBytes", swapUsedBytes);
    json::putOptional(j, "diskFreeBytes", diskFreeBytes);
    // Written even when the state is unavailable, because fromJson requires the key. The process
    // list is likewise written when empty.
    json::put(j, "thermal", thermal);
    json::put(j, "processes", processes);
    json::putOptional(j, "samplerCPUCores", samplerCPUCores);
    json::putOptional(j, "memory", memory);
    json::putOptional(j, "power", power);
    json::putOptional(j, "workloads", workloads);
    json::putOptional(j, "incident", incident);
    json::putOptional(j, "responsiveness", responsiveness);
    return j;
}

SystemSample SystemSample::fromJson(const Json& j) {
    // A field added to the struct but not named here would silently take its default on reading,
    // so it must be added here and in toJson together.
    return SystemSample{
        .timestamp = json::require<Date>(j, "timestamp"),
        .usedCPUCores = json::optional<double>(j, "usedCPUCores"),
        .memoryHeadroomRatio = json::optional<double>(j, "memoryHeadroomRatio"),
        .swapUsedBytes = json::optional<std::uint64_t>(j, "swapUsedBytes"),
        .diskFreeBytes = json::optional<std::int64_t>(j, "diskFreeBytes"),
        .thermal = json::require<ThermalCondition>(j, "thermal"),
        .processes = json::require<std::vector<ProcessObservation>>(j, "processes"),
        .samplerCPUCores = json::optional<double>(j, "samplerCPUCores"),
        .memory = json::optional<MemoryEvidence>(j, "memory"),
        .power = json::optional<PowerEvidence>(j, "power"),
        .workloads = json::optional<std::vector<RecordedWorkload>>(j, "workloads"),
        .incident = json::optional<IncidentSampleEvidence>(j, "incident"),
        .responsiveness = json::optional<ResponsivenessEvidence>(j, "responsiveness"),
    };
}

} // namespace pv
