/*
 * Builds the texts and tints of the four metric tiles, their hover help and the compressed-memory
 * line from an optional snapshot. Each figure starts as the unavailable mark and is replaced only
 * when a reading exists, so a missing reading is not shown as zero.
 */
#include "live/metric_tiles.hpp"

#include "common/text.hpp"
#include "common/display_format.hpp"

namespace pv {
namespace {

std::string bytes(std::uint64_t count) {
    return display::byteCount(display::cappedByteCount(count));
}

} // namespace

std::array<MetricTile, 4> MetricTiles::tiles(const std::optional<LiveSnapshot>& snapshot,
                                             std::uint64_t physicalMemory) {
    const std::string none(unavailableFigure);
    // A total of zero is what an unreadable MemTotal leaves behind, not a machine without memory.
    const std::string physical = physicalMemory > 0 ? bytes(physicalMemory) : none;

    std::string pressure = none;
    MetricTint pressureTint = MetricTint::amber;
    std::string swap = none;
    std::string sockets = none;
    if (snapshot) {
        pressure = enumText(snapshot->pressure());
        // Amber is the starting tint, so each level other than normal keeps it, as does a missing
        // snapshot.
        if (snapshot->pressure() == MemoryPressureLevel::normal) pressureTint = MetricTint::mintInk;
        // Tests presence, not size: a reading of zero used swap is still shown as a figure.
        if (const auto& used = snapshot->system().swapUsedBytes) swap = bytes(*used);
        // Without a socket scan the count would read 0 while nothing was looked at.
        if (snapshot->portsDate() != LiveSnapshot::distantPast) sockets = std::to_string(portCount(snapshot));
    }
    // The array order is the display order. The RAM value gets the optional snapshot itself, so
    // usedMemoryText() handles its absence.
    return {
        MetricTile{ToolbarMetric::ram, std::string(ramTitle), usedMemoryText(snapshot, physicalMemory),
                   std::string(ramDetailPrefix) + physical, MetricTint::mintInk},
        MetricTile{ToolbarMetric::pressure, std::string(pressureTitle), std::move(pressure),
                   std::string(pressureDetail), pressureTint},
        MetricTile{ToolbarMetric::swap, std::string(swapTitle), std::move(swap), std::string(swapDetail),
                   MetricTint::blue},
        MetricTile{ToolbarMetric::sockets, std::string(socketsTitle), std::move(sockets),
                   std::string(socketsDetail), MetricTint::cyan},
    };
}

std::string MetricTiles::help(std::string_view title) {
    // "Swap" gives "Show the largest observed processes behind swap".
    return std::string(helpPrefix) + text::lowercased(title);
}

std::optional<std::string> MetricTiles::compressedText(const std::optional<LiveSnapshot>& snapshot) {
    if (!snapshot) return std::nullopt;
    const std::optional<MemoryEvidence>& memory = snapshot->system().memory;
    // The presence test must come first, as it guards the dereference. A store that exists but
    // holds nothing still yields a line with zero bytes.
    if (!memory || !memory->hasCompressedStore()) return std::nullopt;
    return std::string(compressedPrefix) + bytes(memory->compressedBytes);
}

} // namespace pv
