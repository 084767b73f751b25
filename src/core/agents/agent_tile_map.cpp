/*
 * Turns the memory held by each session into a clamped weight, then divides a given area into one
 * rectangle per child according to those weights. place reads the weights member by child index,
 * so weights computed by weightsFor have to stand in the same order as the children. Nothing is
 * kept between calls.
 */
#include "agents/agent_tile_map.hpp"

#include <algorithm>
#include <numeric>

namespace pv {

std::vector<double> AgentTileMap::weightsFor(std::span<const AgentWallTile> tiles) {
    std::vector<std::uint64_t> memory;
    memory.reserve(tiles.size());
    for (const AgentWallTile& tile : tiles)
        memory.push_back(tile.process.memory());
    return weightsFor(memory);
}

std::vector<double> AgentTileMap::weightsFor(std::span<const std::uint64_t> memory) {
    std::vector<double> weights(memory.begin(), memory.end());
    if (weights.empty()) return weights;
    // nth_element reorders its input, so it works on a copy and the weights stay in tile order.
    std::vector<double> sorted = weights;
    // The upper of the two middle values for an even count.
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    // Sessions of 10, 100 and 1000 MiB have a median of 100, so the cap is 400 and the weights
    // become 64, 100 and 400 MiB. With a median under 16 MiB the cap would fall below the floor;
    // the outer max prevents that, and every tile then weighs exactly the floor.
    const double cap = std::max(medianCap * *middle, weightFloor);
    for (double& weight : weights)
        weight = std::min(std::max(weight, weightFloor), cap);
    return weights;
}

AgentTileRect AgentTileMap::sizeFor(std::optional<double> width, std::optional<double> height) {
    return AgentTileRect{0, 0, width.value_or(defaultWidth), height.value_or(defaultHeight)};
}

std::vector<AgentTileRect> AgentTileMap::place(std::size_t children, const AgentTileRect& bounds) const {
    std::vector<AgentTileRect> rects(children);
    if (children == 0) return rects;
    std::vector<double> value(children, 1.0);
    for (std::size_t i = 0; i < children && i < weights.size(); ++i)
        value[i] = std::max(weights[i], 1.0);

    // Gives first..<end the rectangle `area`: the left (or top) group is laid out completely first, the rest
    // continues in the remaining part.
    const auto assign = [&](auto& self, std::size_t first, std::size_t end, AgentTileRect area) -> void {
        while (first < end) {
            if (end - first == 1) {
                rects[first] = area;
                return;
            }
            const double total = std::accumulate(value.begin() + static_cast<std::ptrdiff_t>(first),
                                                 value.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
            // The first child always joins; the last never does; a running sum of exactly half still fits.
            double left = value[first];
            // Weights 4, 3, 2, 1 total 10: 4 + 3 exceeds 5, so the first child stands alone with a
            // ratio of 0.4.
            std::size_t split = first + 1;
            while (split < end - 1 && left + value[split] <= total * 0.5) {
                left += value[split];
                ++split;
            }
            const double ratio = std::clamp(left / total, smallestShare, largestShare);
            if (area.width >= area.height) {
                // The gap comes off before the ratio applies: width 100, spacing 10 and ratio 0.4
                // give 36 and 54.
                const double leftWidth = std::max(ratio * (area.width - spacing), 0.0);
                self(self, first, split, AgentTileRect{area.x, area.y, leftWidth, area.height});
                area = AgentTileRect{area.x + leftWidth + spacing, area.y,
                                     std::max(area.width - leftWidth - spacing, 0.0), area.height};
            } else {
                const double topHeight = std::max(ratio * (area.height - spacing), 0.0);
                self(self, first, split, AgentTileRect{area.x, area.y, area.width, topHeight});
                area = AgentTileRect{area.x, area.y + topHeight + spacing, area.width,
                                     std::max(area.height - topHeight - spacing, 0.0)};
            }
            first = split;
        }
    };
    assign(assign, 0, children, bounds);
    return rects;
}

} // namespace pv
