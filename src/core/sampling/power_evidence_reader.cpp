/*
 * Reads the power-saving profile and the tightest processor frequency limit from a sysfs tree,
 * keeping no state between calls. Each cpufreq policy becomes a whole percentage, checked by
 * percentage(), and the lowest one wins. Policies with unreadable or unusable numbers are passed
 * over, so one bad entry does not spoil the result.
 */
#include "sampling/power_evidence_reader.hpp"

#include "sampling/kernel_text.hpp"

#include <cmath>
#include <dirent.h>
#include <string_view>

namespace pv {

namespace {

// The profile name the kernel uses for its power-saving choice.
constexpr std::string_view lowPowerProfile = "low-power";
constexpr std::size_t attributeCap = 64;
// Bounds the work on machines (or crafted trees) with a great many policies.
constexpr std::size_t policyCap = 1024;
constexpr std::size_t directoryEntryCap = 8192;

bool lowPowerMode(const std::string& sysRoot) {
    const auto text = KernelText::read(sysRoot + "/firmware/acpi/platform_profile", attributeCap);
    if (!text) return false;
    std::string_view profile = *text;
    // The comparison below is exact, so the newline that ends a sysfs value has to go first:
    // "low-power\n" would not match.
    while (!profile.empty() && (profile.back() == '\n' || profile.back() == ' ' || profile.back() == '\t'))
        profile.remove_suffix(1);
    return profile == lowPowerProfile;
}

// The lowest valid speed limit over the cpufreq policies; absent when no policy gives one.
std::optional<std::int64_t> speedLimit(const std::string& sysRoot) {
    const std::string cpufreq = sysRoot + "/devices/system/cpu/cpufreq";
    DIR* d = ::opendir(cpufreq.c_str());
    if (!d) return std::nullopt;
    std::optional<std::int64_t> lowest;
    std::size_t seen = 0;
    std::size_t policies = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > directoryEntryCap || policies == policyCap) break;
        const std::string_view name = e->d_name;
        // Takes "policy0" and "policy12", but neither a bare "policy" nor "policy0x".
        if (name.size() <= 6 || !name.starts_with("policy") ||
            name.find_first_not_of("0123456789", 6) != std::string_view::npos)
            continue;
        // Counted before its files are read, so policies without usable numbers use up the cap
        // too.
        ++policies;
        const std::string dir = cpufreq + "/" + std::string(name);
        const auto scaling = KernelText::read(dir + "/scaling_max_freq", attributeCap);
        const auto hardware = KernelText::read(dir + "/cpuinfo_max_freq", attributeCap);
        if (!scaling || !hardware) continue;
        const auto scalingKHz = KernelText::unsignedValue(*scaling);
        const auto hardwareKHz = KernelText::unsignedValue(*hardware);
        if (!scalingKHz || !hardwareKHz || *hardwareKHz == 0) continue;
        // A scaling maximum of 2,400,000 against a hardware maximum of 3,600,000 is 66.67, rounded
        // to 67. A share that rounds above 100 is refused by percentage(), so that policy is
        // skipped, not clamped to 100.
        const double share = 100.0 * static_cast<double>(*scalingKHz) / static_cast<double>(*hardwareKHz);
        const auto limit = PowerEvidenceReader::percentage(std::round(share));
        if (limit && (!lowest || *limit < *lowest)) lowest = limit;
    }
    ::closedir(d);
    return lowest;
}

} // namespace

PowerEvidence PowerEvidenceReader::read(const std::string& sysRoot) {
    PowerEvidence evidence;
    evidence.lowPowerMode = lowPowerMode(sysRoot);
    evidence.cpuSpeedLimitPercent = speedLimit(sysRoot);
    return evidence;
}

std::optional<std::int64_t> PowerEvidenceReader::percentage(std::optional<double> value) {
    // The range is checked before the cast, which would be undefined for a value that does not
    // fit. 67.0 passes; 66.5 does not.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 100 || *value != std::trunc(*value))
        return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

} // namespace pv
