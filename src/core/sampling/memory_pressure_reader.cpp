#include "sampling/memory_pressure_reader.hpp"

#include "sampling/kernel_text.hpp"

#include <charconv>
#include <cmath>
#include <optional>

namespace pv {
namespace {

// The file is two short lines; anything much longer is not the file we know.
constexpr std::size_t pressureCap = 4096;

// The avg10 value of the line that starts with `kind` ("some" or "full"); absent when the line is missing,
// cut or malformed.
std::optional<double> average10(std::string_view text, std::string_view kind) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt; // an unterminated line may be cut
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.starts_with(kind) || line.size() == kind.size() || line[kind.size()] != ' ') continue;
        constexpr std::string_view key = "avg10=";
        const auto at = line.find(key);
        if (at == std::string_view::npos) return std::nullopt;
        line.remove_prefix(at + key.size());
        const auto blank = line.find(' ');
        const std::string_view number = line.substr(0, blank);
        double value = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value) || value < 0)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

MemoryPressureLevel MemoryPressureReader::level(std::string_view text) {
    const auto some = average10(text, "some");
    if (!some) return MemoryPressureLevel::unknown;
    // Kernels before 5.x wrote no "full" line for every resource; memory has always had one, but a file
    // without it is still judged by what it says.
    const auto full = average10(text, "full");
    if ((full && *full >= criticalFullAvg10) || *some >= criticalSomeAvg10)
        return MemoryPressureLevel::critical;
    if (*some >= warningSomeAvg10) return MemoryPressureLevel::warning;
    return MemoryPressureLevel::normal;
}

MemoryPressureLevel MemoryPressureReader::read(const std::string& procRoot) {
    const auto text = KernelText::read(procRoot + "/pressure/memory", pressureCap);
    if (!text) return MemoryPressureLevel::unavailable;
    return level(*text);
}

} // namespace pv
