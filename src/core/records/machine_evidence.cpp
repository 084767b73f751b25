/*
 * Converts fan, hardware, memory and power readings to JSON objects and back, and holds two small
 * numeric guards. Writing and reading are mirror images: a key written with `put` is read with
 * `require`, one written with `putOptional` is read with `optional`, so a key must change in both
 * functions at once. HardwareEvidence nests its fans as FanEvidence objects. No range guard runs
 * while decoding.
 */
#include "records/machine_evidence.hpp"

#include <cmath>

namespace pv {

// Both readings must pass three checks before the division. For example, 1500 rpm of 6000 gives
// 0.25, and a stopped fan at 0 rpm gives 0, which differs from no reading.
std::optional<double> FanEvidence::fractionOfMaximum() const {
    if (!rpm || !maximumRPM) return std::nullopt;
    // Needed apart from the sign checks below: NaN compares false with everything, so it would
    // pass them and come out as the result.
    if (!std::isfinite(*rpm) || !std::isfinite(*maximumRPM)) return std::nullopt;
    if (*rpm < 0 || *maximumRPM <= 0) return std::nullopt;
    return *rpm / *maximumRPM;
}

Json FanEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "name", name);
    json::putOptional(j, "rpm", rpm);
    json::putOptional(j, "maximumRPM", maximumRPM);
    return j;
}

FanEvidence FanEvidence::fromJson(const Json& j) {
    // Designated initializers must follow the order in which the fields are declared, so
    // reordering the struct means reordering this list.
    return FanEvidence{
        .name = json::require<std::string>(j, "name"),
        .rpm = json::optional<double>(j, "rpm"),
        .maximumRPM = json::optional<double>(j, "maximumRPM"),
    };
}

std::optional<double> HardwareEvidence::valid(double value, double minimum, double maximum) {
    // Both bounds are inclusive: with 0.01 and 150, a value of 150 is kept and 0 is dropped. The
    // finite check is what stops NaN, which fails neither comparison.
    if (!std::isfinite(value) || value < minimum || value > maximum) return std::nullopt;
    return value;
}

Json HardwareEvidence::toJson() const {
    Json j = Json::object();
    // Passed as the optional itself, since an absent list and an empty list mean different things.
    json::putOptional(j, "fans", fans);
    json::putOptional(j, "cpuSensorMaximumCelsius", cpuSensorMaximumCelsius);
    json::putOptional(j, "gpuSensorMaximumCelsius", gpuSensorMaximumCelsius);
    json::put(j, "cpuSensorCount", cpuSensorCount);
    json::put(j, "gpuSensorCount", gpuSensorCount);
    json::putOptional(j, "gpuUtilizationPercent", gpuUtilizationPercent);
    json::put(j, "source", source);
    return j;
}

HardwareEvidence HardwareEvidence::fromJson(const Json& j) {
    return HardwareEvidence{
        .fans = json::optional<std::vector<FanEvidence>>(j, "fans"),
        .cpuSensorMaximumCelsius = json::optional<double>(j, "cpuSensorMaximumCelsius"),
        .gpuSensorMaximumCelsius = json::optional<double>(j, "gpuSensorMaximumCelsius"),
        .cpuSensorCount = json::require<std::int64_t>(j, "cpuSensorCount"),
        .gpuSensorCount = json::require<std::int64_t>(j, "gpuSensorCount"),
        .gpuUtilizationPercent = json::optional<double>(j, "gpuUtilizationPercent"),
        .source = json::require<std::string>(j, "source"),
    };
}

Json MemoryEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "freeBytes", freeBytes);
    json::put(j, "inactiveBytes", inactiveBytes);
    json::put(j, "wiredBytes", wiredBytes);
    json::put(j, "fileBackedBytes", fileBackedBytes);
    json::put(j, "compressedBytes", compressedBytes);
    json::putOptional(j, "swapInBytesPerSecond", swapInBytesPerSecond);
    json::putOptional(j, "swapOutBytesPerSecond", swapOutBytesPerSecond);
    json::putOptional(j, "rateIntervalSeconds", rateIntervalSeconds);
    json::putOptional(j, "zswapBytes", zswapBytes);
    json::putOptional(j, "zramBytes", zramBytes);
    return j;
}

// The rate fields are read one by one, so a file holding just some of them gives a record holding
// just some. `compressedBytes` is likewise taken as stored and not recomputed from the zswap and
// zram figures.
MemoryEvidence MemoryEvidence::fromJson(const Json& j) {
    return MemoryEvidence{
        .freeBytes = json::require<std::uint64_t>(j, "freeBytes"),
        .inactiveBytes = json::require<std::uint64_t>(j, "inactiveBytes"),
        .wiredBytes = json::require<std::uint64_t>(j, "wiredBytes"),
        .fileBackedBytes = json::require<std::uint64_t>(j, "fileBackedBytes"),
        .compressedBytes = json::require<std::uint64_t>(j, "compressedBytes"),
        .swapInBytesPerSecond = json::optional<double>(j, "swapInBytesPerSecond"),
        .swapOutBytesPerSecond = json::optional<double>(j, "swapOutBytesPerSecond"),
        .rateIntervalSeconds = json::optional<double>(j, "rateIntervalSeconds"),
        .zswapBytes = json::optional<std::uint64_t>(j, "zswapBytes"),
        .zramBytes = json::optional<std::uint64_t>(j, "zramBytes"),
    };
}

Json PowerEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "lowPowerMode", lowPowerMode);
    json::putOptional(j, "cpuSpeedLimitPercent", cpuSpeedLimitPercent);
    json::putOptional(j, "schedulerLimitPercent", schedulerLimitPercent);
    return j;
}

// The mode flag is required, while either limit may be missing on its own. Limits are not checked
// against 0...100 here.
PowerEvidence PowerEvidence::fromJson(const Json& j) {
    return PowerEvidence{
        .lowPowerMode = json::require<bool>(j, "lowPowerMode"),
        .cpuSpeedLimitPercent = json::optional<std::int64_t>(j, "cpuSpeedLimitPercent"),
        .schedulerLimitPercent = json::optional<std::int64_t>(j, "schedulerLimitPercent"),
    };
}

} // namespace pv
