// The agent wall's weights and rectangles, pure: the memory floor and median cap, and the weighted split
// that cuts the longer side.

#include "agents/agent_tile_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pv {
namespace {

constexpr std::uint64_t MiB = 1ULL << 20;
constexpr std::uint64_t GiB = 1ULL << 30;

TEST(AgentTileMap, WeightsRaiseToTheFloorAndHoldUnderFourTimesTheMedian) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> memory;
        std::vector<double> weights;
    };
    const std::vector<Case> cases{
        {"none", {}, {}},
        {"one small tile weighs the floor", {10 * MiB}, {64.0 * MiB}},
        {"one large tile weighs its memory", {3 * GiB}, {3.0 * GiB}},
        // The median of two is the larger one, so the cap of 8 GiB holds neither.
        {"two: upper middle value is the median", {2 * GiB, 100 * MiB}, {2.0 * GiB, 100.0 * MiB}},
        {"three: capped at four medians, small raised", {1 * GiB, 200 * MiB, 50 * MiB},
         {800.0 * MiB, 200.0 * MiB, 64.0 * MiB}},
        {"all tiny: the floor is also the cap", {1, 2, 3}, {64.0 * MiB, 64.0 * MiB, 64.0 * MiB}},
        {"order kept", {50 * MiB, 1 * GiB, 200 * MiB}, {64.0 * MiB, 800.0 * MiB, 200.0 * MiB}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentTileMap::weightsFor(c.memory), c.weights) << c.name;
}

TEST(AgentTileMap, WeightsOfTilesReadTheirResidentMemory) {
    auto tile = [](std::int32_t pid, std::uint64_t memory) {
        return AgentWallTile(LiveProcess(ProcessIdentity{pid, 1}, 1, 0, "claude", "/usr/bin/claude", "", std::nullopt,
                                         memory, true, false, {}, false, std::nullopt, std::nullopt, std::nullopt));
    };
    const std::vector<AgentWallTile> tiles{tile(2, 1 * GiB), tile(3, 200 * MiB), tile(4, 50 * MiB)};
    EXPECT_EQ(AgentTileMap::weightsFor(tiles), (std::vector<double>{800.0 * MiB, 200.0 * MiB, 64.0 * MiB}));
}

using Rects = std::vector<AgentTileRect>;

TEST(AgentTileMap, SplitsTheLongerSideByWeight) {
    struct Case {
        const char* name;
        std::vector<double> weights;
        std::size_t children;
        AgentTileRect bounds;
        double spacing;
        Rects rects;
    };
    const std::vector<Case> cases{
        {"no children", {1, 2}, 0, {0, 0, 100, 100}, 12, {}},
        {"one child fills the bounds", {5}, 1, {10, 20, 300, 200}, 12, {{10, 20, 300, 200}}},
        // Two of four is exactly half and fits: two columns of 494, each cut into rows of 244.
        {"four equal in 1000 x 500",
         {1, 1, 1, 1},
         4,
         {0, 0, 1000, 500},
         12,
         {{0, 0, 494, 244}, {0, 256, 494, 244}, {506, 0, 494, 244}, {506, 256, 494, 244}}},
        // 2048 of 2148 is above 0.8: the second still gets a fifth of the width less the spacing.
        {"a heavy first child is held at four fifths",
         {2048, 100},
         2,
         {0, 0, 1012, 400},
         12,
         {{0, 0, 800, 400}, {812, 0, 200, 400}}},
        // Adding the second would make 5 of 8: the first stands alone with half.
        {"4,1,1,1,1: the first alone",
         {4, 1, 1, 1, 1},
         5,
         {0, 0, 812, 100},
         12,
         {{0, 0, 400, 100}, {412, 0, 91, 100}, {515, 0, 91, 100}, {618, 0, 91, 100}, {721, 0, 91, 100}}},
        {"a square counts as wide", {1, 1}, 2, {0, 0, 112, 112}, 12, {{0, 0, 50, 112}, {62, 0, 50, 112}}},
        {"taller than wide splits one above the other",
         {1, 3},
         2,
         {0, 0, 100, 212},
         12,
         {{0, 0, 100, 50}, {0, 62, 100, 150}}},
        // A spacing wider than the side: both parts are 0 wide, never negative.
        {"spacing above a side", {1, 1}, 2, {0, 0, 10, 5}, 30, {{0, 0, 0, 5}, {30, 0, 0, 5}}},
        // Missing weights count as 1 and, beside byte-sized weights, keep only the 0.2 floor of each split.
        {"more children than weights",
         {1e9},
         3,
         {0, 0, 1000, 100},
         0,
         {{0, 0, 800, 100}, {800, 0, 100, 100}, {900, 0, 100, 100}}},
        {"a weight below 1 counts as 1", {0, -5}, 2, {0, 0, 100, 10}, 0, {{0, 0, 50, 10}, {50, 0, 50, 10}}},
    };
    for (const Case& c : cases) {
        const AgentTileMap map{c.weights, c.spacing};
        EXPECT_EQ(map.place(c.children, c.bounds), c.rects) << c.name;
    }
}

TEST(AgentTileMap, NoRectangleIsNegativeWhateverTheSpacing) {
    const AgentTileMap map{std::vector<double>(13, 1.0), 50};
    for (const AgentTileRect& r : map.place(13, {0, 0, 120, 90})) {
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
    }
}

TEST(AgentTileMap, OpenSidesOfAProposalTakeTheDefaultSize) {
    EXPECT_EQ(AgentTileMap::sizeFor(std::nullopt, std::nullopt), (AgentTileRect{0, 0, 900, 600}));
    EXPECT_EQ(AgentTileMap::sizeFor(400, std::nullopt), (AgentTileRect{0, 0, 400, 600}));
    EXPECT_EQ(AgentTileMap::sizeFor(std::nullopt, 300), (AgentTileRect{0, 0, 900, 300}));
}

} // namespace
} // namespace pv
