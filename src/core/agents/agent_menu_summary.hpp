#pragma once

// The tray's summary of every observed agent session: how many work, wait in some other state, or failed,
// and the glyph that shows it at a glance (one cell per session up to twelve, three proportional bars
// beyond). The tray icon, its tooltip and the status panel all count from the same tiles.

#include "agents/agent_sessions.hpp"
#include "agents/agent_wall_activity.hpp"

#include <span>
#include <string>
#include <vector>

namespace pv {

// The three groups every activity falls in.
enum class AgentStatusGroup { working, attention, failed };

AgentStatusGroup agentStatusGroup(AgentWallActivity activity);

struct AgentMenuSummary {
    int working = 0;
    // Waiting, rate limited, stopped, or status unavailable.
    int attention = 0;
    int failed = 0;
    int total = 0;

    static AgentMenuSummary counting(std::span<const AgentWallActivity> activities);
    static AgentMenuSummary counting(const std::vector<AgentWallTile>& tiles);

    int count(AgentStatusGroup group) const;
    // The sentence a screen reader says and the tray's tooltip shows.
    std::string accessibilityLabel() const;

    friend bool operator==(const AgentMenuSummary&, const AgentMenuSummary&) = default;
};

// The glyph, 33 x 18, in units of the icon's logical pixels. Every shape is centred vertically, so the
// coordinates read the same from the top as from the bottom.
struct AgentStatusMark {
    struct Colour {
        double red, green, blue;
        friend bool operator==(const Colour&, const Colour&) = default;
    };
    struct Rect {
        double x, y, width, height;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct Mark {
        Rect rect;
        AgentStatusGroup group;
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    static constexpr double width = 33;
    static constexpr double height = 18;
    // A battery-like outline, stroked 1 wide, and the terminal on its right, filled.
    static constexpr Colour outlineColour{0.73, 0.78, 0.75};
    static constexpr Rect outline{0.5, 1.5, 29, 15};
    static constexpr double outlineRadius = 3;
    static constexpr double outlineLineWidth = 1;
    static constexpr Rect terminal{30.5, 6, 2.5, 6};
    static constexpr double terminalRadius = 1;
    // The marks fill a 21-wide area from x 4, each 9 high at y 4.5.
    static constexpr double areaX = 4;
    static constexpr double areaWidth = 21;
    static constexpr double markY = 4.5;
    static constexpr double markHeight = 9;
    // Up to this many sessions each get a cell, 1 apart; beyond, each group gets one bar.
    static constexpr int maximumCells = 12;
    static constexpr double cellGap = 1;

    static Colour colour(AgentStatusGroup group);
    // The marks inside the outline, left to right: working, then attention, then failed.
    static std::vector<Mark> marks(const AgentMenuSummary& summary);

    AgentStatusMark() = delete;
};

} // namespace pv
