/*
 * Scans the thermal zone folders, keeps the processor zones with their temperature and lowest
 * trips, then judges each zone and returns the highest rank found. Reading and judging are
 * separate steps, so condition() works on any list of zones without touching the file system. An
 * unreadable file costs at most its own zone, and the scan goes on.
 */
#include "sampling/thermal_condition_reader.hpp"

#include "sampling/kernel_text.hpp"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <memory>

namespace pv {
namespace {

constexpr std::size_t smallFileCap = 256;

// A signed decimal number, optionally followed by white space ("45000\n").
std::optional<int64_t> signedValue(std::string_view text) {
    // Trimmed first because the number must reach the end of the text: "45000\n" gives 45000,
    // "45000 C" gives nothing.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> readSmall(const std::string& path) {
    return KernelText::read(path, smallFileCap);
}

// Trips at 95000 and 90000 leave 90000, the one reached first as the zone heats up.
void keepLowest(std::optional<int64_t>& slot, int64_t value) {
    if (!slot || value < *slot) slot = value;
}

} // namespace

bool ThermalConditionReader::isProcessorZone(std::string_view type) {
    return type == "x86_pkg_temp" || type == "acpitz" || type.starts_with("cpu");
}

ThermalCondition ThermalConditionReader::condition(const std::vector<Zone>& zones) {
    ThermalCondition worst = ThermalCondition::unavailable;
    for (const Zone& zone : zones) {
        if (!isProcessorZone(zone.type) || !zone.temperature) continue;
        // With no trip to compare against, the zone would otherwise fall through as nominal.
        if (!zone.passive && !zone.hot && !zone.critical) continue;
        const int64_t t = *zone.temperature;
        // Tested from the severest trip down: with passive 80000 and critical 100000, a
        // temperature of 85000 is fair.
        ThermalCondition c = ThermalCondition::nominal;
        if (zone.critical && t >= *zone.critical)
            c = ThermalCondition::critical;
        else if (zone.hot && t >= *zone.hot)
            c = ThermalCondition::serious;
        else if (zone.passive && t >= *zone.passive)
            c = ThermalCondition::fair;
        if (thermalRank(c) > thermalRank(worst)) worst = c;
    }
    return worst;
}

ThermalCondition ThermalConditionReader::read(const std::string& sysRoot) {
    const std::string folder = sysRoot + "/class/thermal";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return ThermalCondition::unavailable;
    std::vector<Zone> zones;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with("thermal_zone")) continue;
        if (zones.size() == zoneCap) break;
        const std::string base = folder + "/" + std::string(name) + "/";
        const auto type = readSmall(base + "type");
        if (!type) continue;
        Zone zone;
        zone.type = *type;
        // Without this a type read as "x86_pkg_temp\n" would fail the equality test in
        // isProcessorZone.
        while (!zone.type.empty() && (zone.type.back() == '\n' || zone.type.back() == ' '))
            zone.type.pop_back();
        if (!isProcessorZone(zone.type)) continue;
        if (const auto t = readSmall(base + "temp")) zone.temperature = signedValue(*t);
        // Trips are numbered from 0, and the first one without a readable type ends the list; a
        // bad temperature skips just that trip.
        for (int i = 0; i < tripCap; ++i) {
            const std::string trip = base + "trip_point_" + std::to_string(i) + "_";
            const auto kind = readSmall(trip + "type");
            if (!kind) break;
            const auto tempText = readSmall(trip + "temp");
            const auto value = tempText ? signedValue(*tempText) : std::nullopt;
            // Drivers mark a disabled trip with a temperature at or below zero.
            if (!value || *value <= 0) continue;
            // Matched by prefix, since this text still carries its line break.
            const std::string_view k(*kind);
            if (k.starts_with("passive"))
                keepLowest(zone.passive, *value);
            else if (k.starts_with("hot"))
                keepLowest(zone.hot, *value);
            else if (k.starts_with("critical"))
                keepLowest(zone.critical, *value);
        }
        zones.push_back(std::move(zone));
    }
    return condition(zones);
}

} // namespace pv
