#pragma once

// What the tray's status panel shows, decided without a display: the header's counts, the distribution
// bar's segments at a given width, the three sections of sessions, each row's texts and spoken label, and
// the footer's lines. Every evaluation reads the tiles once and derives all of it from that one list.

#include "agents/agent_menu_summary.hpp"
#include "agents/agent_sessions.hpp"
#include "common/date.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct AgentStatusPanel {
    static constexpr std::string_view recentlyWorkingSuffix = " RECENTLY WORKING";
    static constexpr std::string_view session = "agent session";
    static constexpr std::string_view sessions = "agent sessions";
    static constexpr std::string_view localBadge = "LOCAL";
    static constexpr std::string_view noSessions = "No detected agent sessions";
    static constexpr std::string_view workspaceUnavailable = "Workspace unavailable";
    static constexpr std::string_view diagnosisStatusPrefix = "Diagnosis status: ";
    static constexpr std::string_view ramEstimatePrefix = "RAM estimate ";
    static constexpr std::string_view pressureSeparator = " · Pressure ";
    static constexpr std::string_view measuring = "Measuring";
    static constexpr std::string_view socketsAwaitingRefresh = "Sockets awaiting refresh · ";
    static constexpr std::string_view openSocket = "open socket";
    static constexpr std::string_view openSockets = "open sockets";
    static constexpr std::string_view socketsSeparator = " · ";
    static constexpr std::string_view detectedSession = "detected agent session";
    static constexpr std::string_view detectedSessions = "detected agent sessions";

    // The panel is 380 wide with a 16 inset, so its parts are 348 wide; the bar's segments are 4 apart.
    static constexpr double width = 380;
    static constexpr double inset = 16;
    static constexpr double contentWidth = width - 2 * inset;
    static constexpr double barGap = 4;
    // The session list scrolls beyond this height; the empty message takes at least the other.
    static constexpr double listMaximumHeight = 390;
    static constexpr double emptyMinimumHeight = 118;

    struct Section {
        AgentStatusGroup group;
        // As written; shown in capitals.
        std::string_view title;
        // The group's tiles in the live model's order.
        std::vector<const AgentWallTile*> tiles;
    };

    struct BarSegment {
        // None: the placeholder that fills the bar while there are no sessions.
        std::optional<AgentStatusGroup> group;
        double x = 0;
        double width = 0;
        friend bool operator==(const BarSegment&, const BarSegment&) = default;
    };

    // The three group titles and the count line's labels, in the order working, other states, failed.
    static std::string_view sectionTitle(AgentStatusGroup group);
    static std::string_view countTitle(AgentStatusGroup group);
    static constexpr std::array<AgentStatusGroup, 3> groups{AgentStatusGroup::working, AgentStatusGroup::attention,
                                                            AgentStatusGroup::failed};

    // "<working> RECENTLY WORKING" and "<total> agent session(s)" (singular for exactly one).
    static std::string workingLine(const AgentMenuSummary& summary);
    static std::string totalLine(const AgentMenuSummary& summary);

    // The three sections in order, each with its tiles (possibly none: the panel leaves it out).
    static std::array<Section, 3> sections(const std::vector<AgentWallTile>& tiles);
    // The bar's segments for `width`: the groups with sessions, 4 apart, proportional to their counts and
    // together filling the width; one placeholder without sessions.
    static std::vector<BarSegment> distribution(const AgentMenuSummary& summary, double width);

    // A row: the agent label or process name; the workspace or its placeholder; the request label, or the
    // evidence line (dimmed) without one.
    static std::string rowName(const AgentWallTile& tile);
    static std::string rowWorkspace(const AgentWallTile& tile);
    static std::string rowDetail(const AgentWallTile& tile);
    static bool rowDetailDimmed(const AgentWallTile& tile);
    // The row as one spoken element.
    static std::string rowAccessibilityLabel(const AgentWallTile& tile);

    // The footer: "Diagnosis status: <status>" spoken for the diagnosis line; the memory line with the
    // snapshot's pressure text, or "Measuring" before a snapshot; and the sockets and sessions line, which
    // says the sockets await a refresh when the snapshot's pass scanned none.
    static std::string diagnosisAccessibilityLabel(std::string_view status);
    static std::string memoryLine(std::string_view usedMemory, std::optional<std::string_view> pressure);
    static std::string socketsLine(std::optional<Date> portsDate, std::int64_t portCount, int agentCount);

    AgentStatusPanel() = delete;
};

} // namespace pv
