#pragma once

// The power policy in force, from sysfs:
//   lowPowerMode           the ACPI platform profile (firmware/acpi/platform_profile) is "low-power"
//   cpuSpeedLimitPercent   the most restrictive cpufreq policy: scaling_max_freq as a share of
//                          cpuinfo_max_freq, rounded to a whole percent (100 means unlimited)
//   schedulerLimitPercent  Linux imposes no machine-wide scheduler time limit of this kind: always absent

#include "records/machine_evidence.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pv {

struct PowerEvidenceReader {
    // Never fails: what cannot be read is absent (a missing platform profile reads as low-power mode off).
    static PowerEvidence read(const std::string& sysRoot = "/sys");

    // One limit as the record holds it: the value when it is finite, within 0...100 and a whole number.
    static std::optional<std::int64_t> percentage(std::optional<double> value);
};

} // namespace pv
