/*
 * Turns one live snapshot into the labelled rows and notes of the memory and thermals popover. The
 * entry point writes a status line and then calls one builder per section; the builders pass raw
 * optionals to the small public formatters. Those formatters decide how a missing reading is
 * worded, so absence shows as text and not as a zero. Nothing is kept between calls.
 */
#include "live/resource_evidence.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace pv {
namespace {

// Shared by the status line and the fan list, so both are divided the same way.
constexpr std::string_view separator = " · ";

ResourceEvidence::Section memorySection(const LiveSnapshot& snapshot, std::string_view locale) {
    const std::optional<MemoryEvidence>& memory = snapshot.system().memory;
    // Reads a member through a pointer to it, so the check for missing memory evidence is made in
    // one place. Without evidence each such row gets an empty optional, which bytes() words as
    // "Unavailable".
    const auto field = [&](std::uint64_t MemoryEvidence::*member) -> std::optional<std::uint64_t> {
        if (!memory) return std::nullopt;
        return (*memory).*member;
    };
    std::vector<ResourceEvidence::Row> rows{
        {"Pressure", std::string(enumText(snapshot.pressure()))},
        {std::string(ResourceEvidence::unevictableLabel),
         ResourceEvidence::bytes(field(&MemoryEvidence::wiredBytes), locale)}};
    // A machine without zswap or zram compresses nothing: no row, rather than a zero that reads as a measurement.
    if (memory && memory->zswapBytes)
        rows.push_back({std::string(ResourceEvidence::zswapLabel), ResourceEvidence::bytes(memory->zswapBytes, locale)});
    if (memory && memory->zramBytes)
        rows.push_back({std::string(ResourceEvidence::zramLabel), ResourceEvidence::bytes(memory->zramBytes, locale)});
    // These rows are appended after the optional compressed stores to keep the display order, with
    // zswap and zram directly below the unevictable row.
    rows.push_back({"File-backed pages", ResourceEvidence::bytes(field(&MemoryEvidence::fileBackedBytes), locale)});
    rows.push_back({"Free pages", ResourceEvidence::bytes(field(&MemoryEvidence::freeBytes), locale)});
    rows.push_back({"Inactive pages", ResourceEvidence::bytes(field(&MemoryEvidence::inactiveBytes), locale)});
    return {"Memory", std::move(rows),
            "These kernel categories overlap: do not add them together. File-backed and inactive memory are not "
            "automatically junk."};
}

ResourceEvidence::Section swapSection(const LiveSnapshot& snapshot, std::string_view locale) {
    const std::optional<MemoryEvidence>& memory = snapshot.system().memory;
    const bool evidence = memory.has_value();
    // The evidence flag guards the dereference here, and is also passed to rate() below so that it
    // can tell a missing source from a rate not yet available.
    const std::optional<double> in = evidence ? memory->swapInBytesPerSecond : std::nullopt;
    const std::optional<double> out = evidence ? memory->swapOutBytesPerSecond : std::nullopt;
    std::string note;
    // Rates have a meaning only over an interval. Without one the note explains what is needed,
    // and with one it names the length that was averaged, to one decimal.
    if (!evidence || !memory->rateIntervalSeconds) {
        note = std::string(ResourceEvidence::ratesNeedTwoSamples);
    } else {
        note = "Average over " + display::fixed(*memory->rateIntervalSeconds, 1) +
               " seconds. Rates represent VM pages moved through swap, not physical disk throughput. Allocated "
               "swap alone does not prove a current slowdown.";
    }
    // The allocated amount comes from the system sample and not from the memory evidence, so it
    // can be shown even when both rates are unavailable.
    return {"Swap activity",
            {{"Allocated on disk", ResourceEvidence::bytes(snapshot.system().swapUsedBytes, locale)},
             {"Swap in", ResourceEvidence::rate(in, evidence, locale)},
             {"Swap out", ResourceEvidence::rate(out, evidence, locale)}},
            std::move(note)};
}

ResourceEvidence::Section thermalSection(const LiveSnapshot& snapshot) {
    const std::optional<PowerEvidence>& power = snapshot.system().power;
    // Three outcomes: missing power evidence must read as unavailable, because "Off" would claim
    // that the mode had been read.
    const std::string lowPower =
        !power ? std::string(ResourceEvidence::unavailable)
               : std::string(power->lowPowerMode ? ResourceEvidence::on : ResourceEvidence::off);
    return {"Thermals & power",
            {{"Thermal state", ResourceEvidence::thermalText(snapshot.system().thermal)},
             {"Low Power Mode", lowPower},
             {"CPU speed allowance",
              ResourceEvidence::percent(power ? power->cpuSpeedLimitPercent : std::nullopt)},
             {"CPU scheduling allowance",
              ResourceEvidence::percent(power ? power->schedulerLimitPercent : std::nullopt)}},
            // The state comes from the processor's thermal zones, the allowances from cpufreq policies and the
            // mode from the ACPI platform profile.
            "Thermal state comes from the kernel's processor thermal zones and their trip points. Allowances are "
            "Linux-reported cpufreq limits, not measured clock speed. A limit alone does not identify its cause; "
            "unavailable does not mean unrestricted."};
}

ResourceEvidence::Section sensorSection(const LiveSnapshot& snapshot) {
    return {"Fan & temperature coverage",
            {{"Fan RPM", ResourceEvidence::fanText(snapshot.hardware())},
             {"Temperature in °C", ResourceEvidence::temperatureText(snapshot.hardware())}},
            "Fans and temperatures come from the kernel's hwmon sensors where a driver exposes them. Unavailable "
            "does not mean zero RPM, a fanless computer or a cool CPU. PulseVorix only reads sensors and never "
            "changes cooling settings."};
}

} // namespace

std::string ResourceEvidence::bytes(std::optional<std::uint64_t> count, std::string_view locale) {
    // Only an absent count is unavailable; a count of 0 is a real reading and goes on to be
    // formatted.
    if (!count) return std::string(unavailable);
    return display::byteCount(display::cappedByteCount(*count), locale);
}

std::string ResourceEvidence::rate(std::optional<double> bytesPerSecond, bool haveEvidence,
                                   std::string_view locale) {
    // A negative, infinite or NaN rate is treated like a missing one and falls through to the
    // wording below. A rate of exactly 0 passes and is shown as measured.
    if (bytesPerSecond && std::isfinite(*bytesPerSecond) && *bytesPerSecond >= 0)
        return display::byteRate(*bytesPerSecond, locale);
    // With memory evidence but no usable rate the answer is "Measuring", as after a first sample;
    // without evidence there is nothing to wait for.
    return std::string(haveEvidence ? measuring : unavailable);
}

std::string ResourceEvidence::percent(std::optional<std::int64_t> value) {
    if (!value) return std::string(unavailable);
    return fmt::format("{}%", *value);
}

std::string ResourceEvidence::thermalText(ThermalCondition condition) {
    std::string text(enumText(condition));
    // Shifts a letter by the distance between the ASCII cases, so 'n' (110) becomes 'N' (78). This
    // relies on the condition's word starting with a lowercase ASCII letter. The emptiness test
    // guards the access to the first character.
    if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string ResourceEvidence::fanText(const std::optional<HardwareEvidence>& hardware) {
    std::string out;
    if (hardware && hardware->fans)
        for (const FanEvidence& fan : *hardware->fans) {
            // Fans without a finite speed are skipped and leave no gap or placeholder in the list.
            if (!fan.rpm || !std::isfinite(*fan.rpm)) continue;
            // Testing the output and not the loop position means that a skipped first fan leaves
            // no leading separator: none, 2400, 1850 gives "2400 · 1850".
            if (!out.empty()) out += separator;
            out += display::fixed(*fan.rpm, 0);
        }
    // No hardware evidence, no fan list and a list without usable speeds all leave the text empty
    // and end here.
    return out.empty() ? std::string(unavailable) : out;
}

std::string ResourceEvidence::temperatureText(const std::optional<HardwareEvidence>& hardware) {
    // The tests run from the outside in, since each one makes the next dereference valid.
    if (!hardware || !hardware->cpuSensorMaximumCelsius || !std::isfinite(*hardware->cpuSensorMaximumCelsius))
        return std::string(unavailable);
    return display::fixed(*hardware->cpuSensorMaximumCelsius, 1);
}

ResourceEvidence ResourceEvidence::of(const LiveSnapshot* snapshot, bool paused, std::string_view numberLocale,
                                      std::string_view timeLocale) {
    ResourceEvidence out;
    // Returns before anything dereferences the pointer, leaving the status absent and the sections
    // empty.
    if (snapshot == nullptr) return out;
    // The time is the snapshot's own date, not the current time, so a paused view keeps showing
    // when its readings were taken.
    out.status = std::string(paused ? pausedSnapshot : sampled) + std::string(separator) +
                 date_text::format(snapshot->date(), date_text::Style::none, date_text::Style::medium, timeLocale);
    // The order here is the order of the sections in the result. Only the first two take a locale,
    // because they format byte counts.
    out.sections = {memorySection(*snapshot, numberLocale), swapSection(*snapshot, numberLocale),
                    thermalSection(*snapshot), sensorSection(*snapshot)};
    return out;
}

ResourceEvidence ResourceEvidence::of(const LiveSnapshot* snapshot, bool paused) {
    // Numbers and times have separate locale settings, so each is looked up on its own.
    return of(snapshot, paused, display::currentNumberLocale(), date_text::currentTimeLocale());
}

} // namespace pv
