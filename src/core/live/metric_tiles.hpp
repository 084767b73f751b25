#pragma once

// The four tiles above every live page (RAM in use, memory pressure, swap, open sockets) and the line over
// the memory chart: what each one reads from the current snapshot. Only the pressure tile changes colour,
// and only on its text; no figure here has a threshold.

#include "live/live_model_state.hpp"
#include "sampling/live_snapshot.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The colour a tile's value is drawn in; the application gives each its theme colour.
enum class MetricTint { mintInk, amber, blue, cyan };

struct MetricTile {
    ToolbarMetric metric = ToolbarMetric::ram;
    std::string title;
    std::string value;
    std::string detail;
    MetricTint tint = MetricTint::mintInk;

    friend bool operator==(const MetricTile&, const MetricTile&) = default;
};

struct MetricTiles {
    static constexpr std::string_view ramTitle = "RAM in use \u00b7 estimate";
    static constexpr std::string_view pressureTitle = "Memory pressure";
    static constexpr std::string_view swapTitle = "Swap";
    static constexpr std::string_view socketsTitle = "Open sockets";
    static constexpr std::string_view ramDetailPrefix = "of ";
    // The level comes from the kernel's pressure stall information.
    static constexpr std::string_view pressureDetail = "Linux signal";
    static constexpr std::string_view swapDetail = "allocated on disk";
    static constexpr std::string_view socketsDetail = "TCP listeners \u00b7 bound UDP";
    static constexpr std::string_view hint = "Show the largest observed processes for this metric";
    static constexpr std::string_view helpPrefix = "Show the largest observed processes behind ";
    static constexpr std::string_view compressedPrefix = "Compressed: ";

    // The tiles in display order. Without a snapshot every value is "—" and the pressure is amber; the RAM
    // detail names the physical memory all the same ("—" when it could not be read).
    static std::array<MetricTile, 4> tiles(const std::optional<LiveSnapshot>& snapshot,
                                           std::uint64_t physicalMemory);
    // The hover help of a tile: the prefix and the whole title in lower case.
    static std::string help(std::string_view title);
    // "Compressed: " and the memory the kernel's compressed stores (zswap, zram) take; absent without a
    // snapshot, without a memory reading, or on a machine that keeps no compressed store.
    static std::optional<std::string> compressedText(const std::optional<LiveSnapshot>& snapshot);

    MetricTiles() = delete;
};

} // namespace pv
