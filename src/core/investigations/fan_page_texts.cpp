/*
 * Builds the display strings of the fan page from a live snapshot, hardware readings, a saved
 * capture or its investigation. The functions keep no state and measure nothing themselves; they
 * format what they are given and put a fixed wording where an optional value is absent. Locale
 * names are passed in by the caller for times and for some of the numbers, while sensor and fan
 * readings use fixed formatting. The capitalised labels are derived from the lower-case titles, so
 * each wording is kept in one place.
 */
#include "investigations/fan_page_texts.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"
#include "common/json.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace pv {

namespace {

constexpr std::string_view separator = " \u00b7 ";

// Changes the first byte only, which suits texts that begin with an ASCII letter. The cast to
// unsigned char is needed because std::toupper is undefined for negative values other than EOF.
std::string capitalised(std::string_view text) {
    std::string out(text);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::string celsius(const std::optional<double>& value) {
    return value ? display::fixed(*value, 1) + "\u00b0C" : std::string("unavailable");
}

// Speed and share fall back independently, so a fan without a known maximum still shows its RPM. A
// fraction of 0.42 reads "42% of reported maximum".
std::string fanLine(const FanEvidence& fan) {
    std::string line = fan.name + ": ";
    line += fan.rpm ? display::fixed(*fan.rpm, 0) + " RPM" : std::string("unavailable");
    line += separator;
    const auto fraction = fan.fractionOfMaximum();
    line += fraction ? display::fixed(*fraction * 100, 0) + "% of reported maximum" : std::string("maximum unavailable");
    return line;
}

} // namespace

std::string FanPageTexts::recordTitle(std::string_view length) {
    return "record " + std::string(length) + " fan check";
}

std::string FanPageTexts::recordLabel(std::string_view length) {
    return capitalised(recordTitle(length));
}

std::string FanPageTexts::statusLine(const LiveSnapshot& snapshot, std::string_view timeLocale) {
    // Style::none for the date part leaves just the time of day.
    return date_text::format(snapshot.date(), date_text::Style::none, date_text::Style::medium, timeLocale) +
           std::string(separator) + "Thermal state: " + std::string(enumText(snapshot.system().thermal)) +
           std::string(separator) + "Memory pressure: " + std::string(enumText(snapshot.pressure()));
}

std::string FanPageTexts::progressLine(double progress, std::string_view numberLocale) {
    return display::localizedPercent(progress, numberLocale) + std::string(separator) +
           "Recording CPU, process activity, thermal state and available power constraints.";
}

FanPageTexts::HardwareLines FanPageTexts::hardwareLines(const HardwareEvidence& hardware) {
    HardwareLines lines;
    // An absent list means the counters could not be read, an empty one that no fan was reported.
    // Each has its own sentence, and fanReadings is set only when real fan lines follow.
    if (!hardware.fans) {
        lines.fans.emplace_back(noFanCounters);
    } else if (hardware.fans->empty()) {
        lines.fans.emplace_back(noFans);
    } else {
        lines.fanReadings = true;
        for (const FanEvidence& fan : *hardware.fans)
            lines.fans.push_back(fanLine(fan));
    }
    // The count is signed, so it is raised to 0 before the cast; -1 would otherwise become a huge
    // unsigned number.
    lines.cpu = "CPU sensor maximum: " + celsius(hardware.cpuSensorMaximumCelsius) + std::string(separator) +
                display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(hardware.cpuSensorCount, 0)),
                                 "readable sensor", "readable sensors");
    lines.gpu = "GPU sensor maximum: " + celsius(hardware.gpuSensorMaximumCelsius) + std::string(separator) +
                "device activity " +
                (hardware.gpuUtilizationPercent ? display::fixed(*hardware.gpuUtilizationPercent, 0) + "%"
                                                : std::string("unavailable"));
    lines.source = hardware.source;
    return lines;
}

std::string FanPageTexts::confidencePill(FindingConfidence confidence) {
    // The second half is fixed: whatever the confidence, the pill says that the cause is unproven.
    return std::string(rawValue(confidence)) + std::string(separator) + "Fan cause unproven";
}

std::int64_t FanPageTexts::recordedSeconds(const DiagnosticCapture& capture) {
    const double seconds = capture.endedAt.since(capture.startedAt);
    // Must precede the cast, since converting NaN to an integer is undefined. An infinite length
    // therefore gives 0, not the upper limit.
    if (!std::isfinite(seconds)) return 0;
    // Whole seconds, rounded down and held between 0 and 3600: 59.9 gives 59, 4000 gives 3600, and
    // an end before the start gives 0.
    return static_cast<std::int64_t>(std::trunc(std::clamp(seconds, 0.0, 3600.0)));
}

std::string FanPageTexts::recordedLine(const DiagnosticCapture& capture, std::string_view timeLocale) {
    using date_text::Style;
    // The date is printed for the start only, so a recording that runs past midnight shows an end
    // time without its new date.
    return "Recorded " + date_text::format(capture.startedAt, Style::medium, Style::medium, timeLocale) +
           " \u2013 " + date_text::format(capture.endedAt, Style::none, Style::medium, timeLocale) +
           std::string(separator) +
           display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(recordedSeconds(capture), 0)), "second",
                            "seconds") +
           std::string(separator) +
           "saved recording";
}

std::string FanPageTexts::cores(std::optional<double> value, std::string_view numberLocale) {
    // A missing value is kept apart from a measured zero, which prints as a number with two
    // decimals.
    if (!value) return std::string(unavailable);
    return display::localizedFixed(*value, 2, numberLocale) + " cores";
}

std::string FanPageTexts::thermalState(ThermalCondition condition) {
    return capitalised(enumText(condition));
}

std::string FanPageTexts::contributorDetail(const FanInvestigation::Contributor& contributor,
                                            std::int64_t cpuSampleCount) {
    // The caller must pass the cpuSampleCount of the investigation this contributor came from, or
    // the fraction is meaningless. Present in 12 of 60 samples reads "12/60 CPU samples".
    return contributor.association + std::string(separator) + std::to_string(contributor.samplesPresent) + "/" +
           std::to_string(cpuSampleCount) + " CPU samples";
}

std::string FanPageTexts::sampleShare(std::int64_t count, std::int64_t total) {
    return std::to_string(count) + "/" + std::to_string(total) + " samples";
}

std::string FanPageTexts::allowance(const FanInvestigation& investigation) {
    // Without this test, a recording with no readable limit would show "0/0". With 12 readable
    // samples and none constrained the text is "0/12 readable samples", which is a real result.
    if (investigation.powerLimitSampleCount <= 0) return std::string(unavailable);
    return std::to_string(investigation.constrainedPowerSampleCount) + "/" +
           std::to_string(investigation.powerLimitSampleCount) + " readable samples";
}

std::string FanPageTexts::recordAnotherTitle(std::string_view length) {
    return "record another " + std::string(length) + " check";
}

std::string FanPageTexts::recordAnotherLabel(std::string_view length) {
    return capitalised(recordAnotherTitle(length));
}

std::string FanPageTexts::comparedWith(const DiagnosticCapture& baseline, std::string_view timeLocale) {
    // Names the baseline by its start time without a date, so baselines from different days can
    // read alike.
    return "Compared with " +
           date_text::format(baseline.startedAt, date_text::Style::none, date_text::Style::medium, timeLocale);
}

} // namespace pv
