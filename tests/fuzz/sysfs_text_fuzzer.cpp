// The texts of /sys: sensor values, thermal zones and their trip points, processor frequency limits and
// the platform profile. Bad values read as absent, never as readings, and never crash.

#include "fuzz_input.hpp"
#include "pv_hardware.h"
#include "sampling/power_evidence_reader.hpp"
#include "sampling/thermal_condition_reader.hpp"
#include "temp_folder.hpp"

#include <cmath>
#include <cstdint>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A private folder that lives as long as the harness process.
    static const test::TempFolder scratch("pv-fuzz");
    const auto text = fuzz::pieces(data, size, 6);
    const std::string_view whole(reinterpret_cast<const char*>(data), size);

    for (const double divisor : {1.0, 1000.0}) {
        const double value = pv_sysfs_decode(whole.data(), whole.size(), divisor);
        if (!std::isnan(value) && !std::isfinite(value)) __builtin_trap();
    }

    scratch.write("class/thermal/thermal_zone0/type", text[0]);
    scratch.write("class/thermal/thermal_zone0/temp", text[1]);
    scratch.write("class/thermal/thermal_zone0/trip_point_0_type", text[2]);
    scratch.write("class/thermal/thermal_zone0/trip_point_0_temp", text[3]);
    scratch.write("devices/system/cpu/cpu0/cpufreq/scaling_max_freq", text[4]);
    scratch.write("devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", text[1]);
    scratch.write("firmware/acpi/platform_profile", text[5]);
    ThermalConditionReader::isProcessorZone(text[0]);
    ThermalConditionReader::read(scratch.path().string());
    const PowerEvidence power = PowerEvidenceReader::read(scratch.path().string());
    if (power.cpuSpeedLimitPercent && (*power.cpuSpeedLimitPercent < 0 || *power.cpuSpeedLimitPercent > 100))
        __builtin_trap();
    return 0;
}
