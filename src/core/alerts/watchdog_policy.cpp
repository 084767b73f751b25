/*
 * Converts watchdog settings to and from JSON and turns stored percentages and sizes into the
 * cores and bytes that the checks compare. Values are written as entered and clamped only in the
 * accessors, so saving and loading never alters what the user typed. Reading is all or nothing:
 * one bad member rejects the document.
 */
#include "alerts/watchdog_policy.hpp"

#include <algorithm>

namespace pv {

Json WorkloadAlertLimit::toJson() const {
    Json out = Json::object();
    json::put(out, "name", name);
    json::put(out, "cpuPercent", cpuPercent);
    json::put(out, "memoryGB", memoryGB);
    return out;
}

// The initialisers follow the order of the members. Swapping the two limits would still compile.
WorkloadAlertLimit WorkloadAlertLimit::fromJson(const Json& object) {
    return WorkloadAlertLimit{json::require<std::string>(object, "name"),
                              json::require<int64_t>(object, "cpuPercent"),
                              json::require<int64_t>(object, "memoryGB")};
}

// The lower bound keeps the limit above zero, which even an idle workload would reach. 80 gives
// 0.8 cores, 0 gives 0.01, and 250 gives 2.5 as there is no upper bound.
double WatchdogPolicy::cpuLimitCores(int64_t percent) {
    return static_cast<double>(std::max<int64_t>(percent, 1)) / 100.0;
}

// Clamping comes before the cast, which would turn a negative number into a huge one, and keeps
// the shift in range: 4 gives 4294967296 bytes.
uint64_t WatchdogPolicy::memoryLimitBytes(int64_t gigabytes) {
    return static_cast<uint64_t>(std::clamp<int64_t>(gigabytes, 1, 1024)) << 30;
}

// The default of 512 gives 536870912 bytes; the upper bound equals 64 GiB.
uint64_t WatchdogPolicy::growthLimitBytes() const {
    return static_cast<uint64_t>(std::clamp<int64_t>(growthMB, 1, 65536)) << 20;
}

Json WatchdogPolicy::toJson() const {
    Json out = Json::object();
    Json kindTexts = Json::array();
    // The kinds are a set, so they are written in enum order without repeats.
    for (const LoadAlert::Kind kind : kinds)
        kindTexts.push_back(std::string(enumText(kind)));
    out["kinds"] = std::move(kindTexts);
    json::put(out, "processCPUPercent", processCPUPercent);
    json::put(out, "processSeconds", processSeconds);
    json::put(out, "memoryGB", memoryGB);
    json::put(out, "growthMB", growthMB);
    json::put(out, "growthSeconds", growthSeconds);
    json::put(out, "thermalSeconds", thermalSeconds);
    json::put(out, "fanPercent", fanPercent);
    json::put(out, "fanSeconds", fanSeconds);
    json::put(out, "cooldown", cooldown);
    json::put(out, "maximumGap", maximumGap);
    Json limitObjects = Json::object();
    for (const auto& [key, limit] : limits)
        limitObjects[key] = limit.toJson();
    out["limits"] = std::move(limitObjects);
    return out;
}

// A new setting has to be added both here and in toJson. If it is required, documents stored
// without it no longer load.
WatchdogPolicy WatchdogPolicy::fromJson(const Json& object) {
    WatchdogPolicy policy;
    const auto kindList = json::require<std::vector<LoadAlert::Kind>>(object, "kinds");
    policy.kinds = std::set<LoadAlert::Kind>(kindList.begin(), kindList.end());
    policy.processCPUPercent = json::require<int64_t>(object, "processCPUPercent");
    policy.processSeconds = json::require<double>(object, "processSeconds");
    policy.memoryGB = json::require<int64_t>(object, "memoryGB");
    policy.growthMB = json::require<int64_t>(object, "growthMB");
    policy.growthSeconds = json::require<double>(object, "growthSeconds");
    policy.thermalSeconds = json::require<double>(object, "thermalSeconds");
    policy.fanPercent = json::require<int64_t>(object, "fanPercent");
    policy.fanSeconds = json::require<double>(object, "fanSeconds");
    policy.cooldown = json::require<double>(object, "cooldown");
    policy.maximumGap = json::require<double>(object, "maximumGap");

    json::expectObject(object);
    const auto it = object.find("limits");
    if (it == object.end()) throw JsonDecodeError("limits", "required key is missing");
    if (!it->is_object()) throw JsonDecodeError("limits", "expected an object");
    for (const auto& [key, value] : it->items()) {
        // Decoded one by one so that an error can be given the limit's key and then the outer
        // member, innermost first.
        try {
            policy.limits.emplace(key, json::decode<WorkloadAlertLimit>(value));
        } catch (const JsonDecodeError& e) {
            throw e.under(key).under("limits");
        }
    }
    return policy;
}

std::string WatchdogPolicy::document() const {
    return json::write(toJson());
}

std::optional<WatchdogPolicy> WatchdogPolicy::fromDocument(std::string_view text) {
    // Only decode errors become an empty result; other exceptions reach the caller.
    try {
        return fromJson(json::parse(text));
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

} // namespace pv
