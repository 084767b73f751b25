/*
 * Writes one workload of a sample to a JSON object and reads it back through the same five keys,
 * all of them required.
 */
#include "records/recorded_workload.hpp"

namespace pv {

Json RecordedWorkload::toJson() const {
    Json j = Json::object();
    json::put(j, "id", id);
    json::put(j, "name", name);
    json::put(j, "association", association);
    json::put(j, "cpuCores", cpuCores);
    json::put(j, "processCount", processCount);
    return j;
}

// Any association text is accepted, including one that matches none of the constants in the
// struct.
RecordedWorkload RecordedWorkload::fromJson(const Json& j) {
    return RecordedWorkload{
        .id = json::require<std::string>(j, "id"),
        .name = json::require<std::string>(j, "name"),
        .association = json::require<std::string>(j, "association"),
        .cpuCores = json::require<double>(j, "cpuCores"),
        .processCount = json::require<std::int64_t>(j, "processCount"),
    };
}

} // namespace pv
