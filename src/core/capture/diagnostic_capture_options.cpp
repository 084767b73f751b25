#include "capture/diagnostic_capture_options.hpp"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace pv {
namespace {

// The duration reads the way strtod reads it in the C locale (so "1e1" and hexadecimal forms count),
// with no leading white space and nothing left over.
std::optional<double> parseDuration(std::string_view text) {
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
    const std::string copy(text);
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    if (!(value >= DiagnosticCaptureOptions::minimumDuration &&
          value <= DiagnosticCaptureOptions::maximumDuration))
        return std::nullopt;
    return value;
}

// A process id: ASCII digits only (no sign), a signed 32-bit value above 0.
std::optional<std::int32_t> parsePID(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

} // namespace

std::optional<DiagnosticCaptureOptions>
DiagnosticCaptureOptions::parse(std::span<const std::string_view> arguments) {
    if (arguments.size() < 3 || arguments[0] != flag) return std::nullopt;
    DiagnosticCaptureOptions options;
    const auto duration = parseDuration(arguments[1]);
    if (!duration) return std::nullopt;
    options.duration = *duration;
    if (arguments[2].empty() || arguments[2].front() == '-') return std::nullopt;
    options.outputPath = std::string(arguments[2]);
    if (arguments.size() == 3) return options;

    std::vector<std::int32_t> pids;
    for (std::size_t i = 3; i < arguments.size(); i += 2) {
        if (arguments[i] != "--pid" || i + 1 >= arguments.size()) return std::nullopt;
        const auto pid = parsePID(arguments[i + 1]);
        if (!pid || std::find(pids.begin(), pids.end(), *pid) != pids.end()) return std::nullopt;
        if (pids.size() == maximumSelectedPIDs) return std::nullopt;
        pids.push_back(*pid);
    }
    options.selectedSameUserPIDs = std::move(pids);
    return options;
}

bool DiagnosticCaptureOptions::hasPIDOption(std::span<const std::string_view> arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](std::string_view a) { return a == "--pid" || a.starts_with("--pid="); });
}

bool DiagnosticCaptureOptions::isHelpRequest(std::span<const std::string_view> arguments) {
    return arguments.size() == 2 && arguments[0] == flag && arguments[1] == "--help";
}

} // namespace pv
