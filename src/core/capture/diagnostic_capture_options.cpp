/*
 * Reads the command line of a diagnostic capture: the flag, a duration, an output path, then
 * optional pairs of --pid and a process id. read checks them strictly in that order and stops at
 * the first problem with a text that explains it, while parse gives the same answer without the
 * text. The two predicates at the end look at the raw arguments and do not need them to be valid.
 */
#include "capture/diagnostic_capture_options.hpp"

#include "common/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace pv {
namespace {

// The duration reads the way strtod reads it in the C locale (so "1e1" and hexadecimal forms count),
// with no leading white space and nothing left over; nothing when it is no number at all.
std::optional<double> parseDuration(std::string_view text) {
    // strtod itself skips leading white space, so that has to be refused before the call.
    if (text.empty()) return std::nullopt;
    switch (text.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '\0':
        return std::nullopt;
    default:
        break;
    }
    // strtod needs a closing zero, which a string_view does not promise.
    const std::string copy(text);
    // Made once and kept. With the process's own locale, a decimal comma could make "3.5" stop at
    // the dot.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale);
    // Refuses "10s", where parsing stops early, and a text with a zero byte inside, where the end
    // falls short of the full size. "inf" and "nan" do get through, and the range check in read
    // refuses them.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

// A process id: ASCII digits only (no sign), a signed 32-bit value above 0.
std::optional<std::int32_t> parsePID(std::string_view text) {
    // from_chars would accept a minus sign, so the digits are checked first; a number above
    // 2147483647 then fails with its range error.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

} // namespace

std::expected<DiagnosticCaptureOptions, std::string>
DiagnosticCaptureOptions::read(std::span<const std::string_view> arguments) {
    using Refusal = std::unexpected<std::string>;
    const auto shown = [](std::string_view argument) { return CommandLine::quoted(argument); };
    if (arguments.empty() || arguments[0] != flag)
        return Refusal("the arguments must begin with " + std::string(flag));
    if (arguments.size() < 2) return Refusal("the duration and the output path are missing");
    DiagnosticCaptureOptions options;
    const auto duration = parseDuration(arguments[1]);
    if (!duration) return Refusal(shown(arguments[1]) + " is not a duration in seconds");
    // Written so that not-a-number falls outside too.
    if (!(*duration >= minimumDuration && *duration <= maximumDuration))
        return Refusal("the duration " + shown(arguments[1]) + " is outside 3..120 seconds");
    options.duration = *duration;
    if (arguments.size() < 3) return Refusal("the output path is missing");
    if (arguments[2].empty()) return Refusal("the output path is empty");
    // Keeps an option from being taken for the path when the path was left out, as in "--pid 7". A
    // file whose name does begin with "-" can be given as "./-name".
    if (arguments[2].front() == '-')
        return Refusal("the output path " + shown(arguments[2]) + " begins with '-'");
    options.outputPath = std::string(arguments[2]);
    // Without --pid the selection keeps its default value.
    if (arguments.size() == 3) return options;

    std::vector<std::int32_t> pids;
    // Steps over pairs, so a --pid at the very end has no partner and is refused below.
    for (std::size_t i = 3; i < arguments.size(); i += 2) {
        if (arguments[i] != "--pid") return Refusal("unexpected argument " + shown(arguments[i]));
        if (i + 1 >= arguments.size()) return Refusal("--pid needs a process id");
        const auto pid = parsePID(arguments[i + 1]);
        if (!pid) return Refusal(shown(arguments[i + 1]) + " is not a process id (a whole number above 0)");
        // Compared as numbers, so "7" and "007" count as the same process.
        if (std::find(pids.begin(), pids.end(), *pid) != pids.end())
            return Refusal("the process id " + std::to_string(*pid) + " is given twice");
        // Tested before adding, so the list never grows past the limit.
        if (pids.size() == maximumSelectedPIDs) return Refusal("at most 16 process ids can be selected");
        pids.push_back(*pid);
    }
    options.selectedSameUserPIDs = std::move(pids);
    return options;
}

std::optional<DiagnosticCaptureOptions>
DiagnosticCaptureOptions::parse(std::span<const std::string_view> arguments) {
    auto options = read(arguments);
    if (!options) return std::nullopt;
    return std::move(*options);
}

// Searches all positions and also finds the form "--pid=7", which read refuses as an unexpected
// argument.
bool DiagnosticCaptureOptions::hasPIDOption(std::span<const std::string_view> arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](std::string_view a) { return a == "--pid" || a.starts_with("--pid="); });
}

// Ask this before read, which would refuse "--help" as a duration.
bool DiagnosticCaptureOptions::isHelpRequest(std::span<const std::string_view> arguments) {
    return arguments.size() == 2 && arguments[0] == flag && arguments[1] == "--help";
}

} // namespace pv
