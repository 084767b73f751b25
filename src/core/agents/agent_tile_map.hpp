#pragma once

// How the agent wall divides its area: one rectangle per session, its area following the memory the session
// holds. The weights raise small sessions to a floor and hold large ones under a multiple of the median, so
// one huge session never squeezes the others into slivers; the rectangles come from a weighted binary split
// that always cuts the longer side. Both are pure and recomputed on every layout.

#include "agents/agent_sessions.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace pv {

// A rectangle in the map's coordinates: x grows to the right, y downward, the origin is the top-left corner.
struct AgentTileRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const AgentTileRect&, const AgentTileRect&) = default;
};

struct AgentTileMap {
    // No tile weighs less than 64 MiB: a session that holds almost nothing still gets a readable card.
    static constexpr double weightFloor = 67'108'864;
    // Nor more than this many times the median session.
    static constexpr double medianCap = 4;
    // The shares one split gives its first part, at least and at most.
    static constexpr double smallestShare = 0.2;
    static constexpr double largestShare = 0.8;
    // The size the map asks for where its container leaves a side open.
    static constexpr double defaultWidth = 900;
    static constexpr double defaultHeight = 600;

    // One per child, in child order; a missing weight counts as 1, as does a weight below 1.
    std::vector<double> weights;
    // The gap left between the two parts at every split.
    double spacing = 0;

    // The tiles' weights, in their order: resident memory raised to the floor and held under the cap.
    static std::vector<double> weightsFor(std::span<const AgentWallTile> tiles);
    static std::vector<double> weightsFor(std::span<const std::uint64_t> memory);

    // The size the map takes for a proposal: the proposal itself, open sides replaced by the default.
    static AgentTileRect sizeFor(std::optional<double> width, std::optional<double> height);

    // One rectangle per child within `bounds`; none for no children. Sizes are never negative.
    std::vector<AgentTileRect> place(std::size_t children, const AgentTileRect& bounds) const;
};

} // namespace pv
