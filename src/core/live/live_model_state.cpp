/*
 * Derives figures from a snapshot and reads the machine's memory total. The functions share no
 * state; a missing snapshot or reading becomes a fixed fallback value instead of an error.
 */
#include "live/live_model_state.hpp"

#include "common/display_format.hpp"
#include "sampling/kernel_text.hpp"

#include <cmath>
#include <limits>

namespace pv {

std::string usedMemoryText(const std::optional<LiveSnapshot>& snapshot, std::uint64_t physicalMemory) {
    if (!snapshot) return std::string(unavailableFigure);
    const auto ratio = snapshot->system().memoryHeadroomRatio;
    if (!ratio || !std::isfinite(*ratio) || *ratio < 0 || *ratio > 1) return std::string(unavailableFigure);
    // The ratio is the free share, so it is inverted: 0.25 of 16 GiB leaves 12 GiB used.
    const double used = (1 - *ratio) * static_cast<double>(physicalMemory);
    // 2^63 as a double: anything at or above it is capped before the conversion could overflow.
    constexpr double limit = 9223372036854775808.0;
    // The comparison uses 2^63 because the largest signed 64-bit value has no exact double, and
    // converting a double outside the range is undefined.
    const std::int64_t bytes =
        used >= limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(used);
    return display::byteCount(bytes);
}

std::int64_t portCount(const std::optional<LiveSnapshot>& snapshot) {
    if (!snapshot) return 0;
    std::int64_t count = 0;
    for (const auto& process : snapshot->processes()) count += static_cast<std::int64_t>(process.ports().size());
    return count;
}

double sortCPU(const LiveProcess& process) {
    return process.cpu().value_or(-1);
}

std::uint64_t physicalMemoryBytes(const std::string& procRoot) {
    const auto meminfo = KernelText::read(procRoot + "/meminfo", 64 * 1024);
    if (!meminfo) return 0;
    return KernelText::kibibyteBytes(*meminfo, "MemTotal").value_or(0);
}

} // namespace pv
