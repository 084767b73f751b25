#pragma once

// The machine's thermal condition from the kernel's thermal zones (/sys/class/thermal/thermal_zone*).
//
// Only zones whose type names a processor count: "x86_pkg_temp", "acpitz" and types beginning with "cpu"
// (cpu-thermal, cpu_thermal, cpu0-thermal, ...). Each such zone's temperature is set against its own trip
// points, which the platform chose for that sensor: at or above a "critical" trip the condition is
// critical, at or above a "hot" trip serious, at or above a "passive" trip (where the kernel starts to
// throttle) fair, below all of them nominal. "active" trips only switch fans and say nothing about
// throttling. The machine's condition is the worst of its zones. Without a processor zone that has a
// readable temperature and at least one readable passive, hot or critical trip the condition is
// unavailable, never nominal: the absence of a reading is not a cool machine.

#include "records/system_sample.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ThermalConditionReader {
    // One zone as read: temperatures in millidegrees Celsius.
    struct Zone {
        std::string type;
        std::optional<int64_t> temperature;
        std::optional<int64_t> passive; // lowest trip of each kind
        std::optional<int64_t> hot;
        std::optional<int64_t> critical;
    };

    // At most this many zones are looked at, so a strange tree cannot make a sample expensive.
    static constexpr std::size_t zoneCap = 128;
    static constexpr int tripCap = 32;

    static ThermalCondition read(const std::string& sysRoot = "/sys");

    static bool isProcessorZone(std::string_view type);
    // The condition of a set of zones (those that are not processor zones are ignored).
    static ThermalCondition condition(const std::vector<Zone>& zones);
};

} // namespace pv
