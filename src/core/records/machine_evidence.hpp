#pragma once

// The machine's hardware, memory and power readings as they travel inside samples and snapshots.
// A reading that was not available is absent, never zero. Decoding validates no ranges: these records hold
// whatever their readers accepted, and stored files read back exactly as written.

#include "common/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// One fan of one hardware read.
struct FanEvidence {
    // "Fan " followed by the fan's position in the hardware probe, counted from 1.
    std::string name{};
    // Measured speed, revolutions per minute; present only when finite and within 0...30000.
    std::optional<double> rpm{};
    // Stated maximum speed; present only when finite and within 1...30000.
    std::optional<double> maximumRPM{};

    // rpm / maximumRPM when both are present and finite, rpm >= 0 and maximumRPM > 0. Not clamped: a fan
    // above its stated maximum gives more than 1.
    std::optional<double> fractionOfMaximum() const;

    bool operator==(const FanEvidence&) const = default;
    Json toJson() const;
    static FanEvidence fromJson(const Json& object);
};

// One read of the hardware sensors (fans, temperatures, graphics activity).
struct HardwareEvidence {
    // The provenance note every read carries.
    static constexpr std::string_view sourceNote =
        "Read-only hwmon / DRM sysfs driver counters; hardware and Linux coverage varies. Sensor maxima "
        "are observed readings, not verified chip junction temperatures.";

    // One entry per fan in probe order; absent when the fan count was unreadable or outside 0...10; empty
    // when the machine reports no fans.
    std::optional<std::vector<FanEvidence>> fans{};
    // Highest plausible processor temperature of this read, Celsius, within 0.01...150.
    std::optional<double> cpuSensorMaximumCelsius{};
    // The same for graphics-processor sensors.
    std::optional<double> gpuSensorMaximumCelsius{};
    // Plausible processor temperature readings in this read (0 when none).
    std::int64_t cpuSensorCount = 0;
    // Plausible graphics temperature readings in this read (0 when none).
    std::int64_t gpuSensorCount = 0;
    // Highest device utilisation among the graphics devices examined, percent, within 0...100.
    std::optional<double> gpuUtilizationPercent{};
    std::string source = std::string(sourceNote);

    // `value` when it is finite and minimum <= value <= maximum, else absent.
    static std::optional<double> valid(double value, double minimum, double maximum);

    bool operator==(const HardwareEvidence&) const = default;
    Json toJson() const;
    static HardwareEvidence fromJson(const Json& object);
};

// One read of the kernel's memory statistics. The three rate fields are all present or all absent: absent
// on the first read of a measurement window and whenever no rate could be measured.
struct MemoryEvidence {
    std::uint64_t freeBytes = 0;
    std::uint64_t inactiveBytes = 0;
    std::uint64_t wiredBytes = 0;
    std::uint64_t fileBackedBytes = 0;
    std::uint64_t compressedBytes = 0;
    std::optional<double> swapInBytesPerSecond{};
    std::optional<double> swapOutBytesPerSecond{};
    // Length of the rate interval, seconds, within 0.1...30.
    std::optional<double> rateIntervalSeconds{};
    // The kernel's compressed stores, each present only where one is in use: the memory the zswap pool
    // takes and the memory the zram devices take for their compressed pages. `compressedBytes` is their sum
    // (0 when neither is in use), kept for the files that carry it.
    std::optional<std::uint64_t> zswapBytes{};
    std::optional<std::uint64_t> zramBytes{};

    // Whether the machine keeps any compressed store, so that a compressed figure means something.
    bool hasCompressedStore() const { return zswapBytes.has_value() || zramBytes.has_value(); }

    bool operator==(const MemoryEvidence&) const = default;
    Json toJson() const;
    static MemoryEvidence fromJson(const Json& object);
};

// The power policy in force.
struct PowerEvidence {
    bool lowPowerMode = false;
    // Processor speed limit, integer 0...100 (100 means unlimited).
    std::optional<std::int64_t> cpuSpeedLimitPercent{};
    // Processor scheduler time limit, integer 0...100.
    std::optional<std::int64_t> schedulerLimitPercent{};

    bool operator==(const PowerEvidence&) const = default;
    Json toJson() const;
    static PowerEvidence fromJson(const Json& object);
};

} // namespace pv
