#pragma once

// What one card of the agent wall shows at the size the wall gives it: which rows fit, every text in them,
// the scale its measures are multiplied by, and what the card says to a screen reader and on hover. The wall
// draws exactly this; nothing here knows how it is drawn.

#include "agents/agent_sessions.hpp"
#include "agents/agent_wall_activity.hpp"
#include "common/date.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct AgentTileCard {
    // Measures are written for a 320 x 200 card; the scale follows the smaller of the two ratios, held
    // between a floor that keeps a tiny card legible and a cap for a card that fills a large screen.
    static constexpr double referenceWidth = 320;
    static constexpr double referenceHeight = 200;
    static constexpr double minimumScale = 0.65;
    static constexpr double maximumScale = 2.8;
    // The rows that need room: the workspace, request and link button from this height on, the facts above
    // the next one, side by side from the width after it, and the PID above the last.
    static constexpr double detailHeight = 150;
    static constexpr double factsAboveHeight = 270;
    static constexpr double factsSideBySideWidth = 500;
    static constexpr double pidAboveWidth = 360;

    static constexpr std::string_view workspacePrefix = "WORKSPACE · ";
    static constexpr std::string_view workspaceUnavailable = "WORKSPACE UNAVAILABLE";
    static constexpr std::string_view latestRequestPrefix = "LATEST REQUEST · ";
    static constexpr std::string_view hostPrefix = "HOST ";
    static constexpr std::string_view hostUnavailable = "Unavailable";
    static constexpr std::string_view upPrefix = "UP ";
    static constexpr std::string_view upUnknown = "Unknown";
    static constexpr std::string_view lastPrefix = "LAST ";
    static constexpr std::string_view cpuPrefix = "CPU ";
    static constexpr std::string_view cpuMissing = "—";
    static constexpr std::string_view ramPrefix = "RAM ";
    static constexpr std::string_view pidPrefix = "PID ";
    static constexpr std::string_view linkTitle = "LINK CODEX SESSION";
    static constexpr std::string_view relinkTitle = "CHANGE SESSION LINK";

    static constexpr std::string_view justNow = "just now";
    static constexpr std::string_view unknownAge = "unknown";
    static constexpr std::string_view otherEvent = "SIGNAL";

    double scale = 1;
    AgentWallActivity activity = AgentWallActivity::unavailable;
    // The activity's display text in capitals.
    std::string header;
    // The application whose icon the header shows.
    std::optional<std::string> appPath;
    std::string name;
    // The rows that need a taller card: the workspace, and either the latest request (its caption and label)
    // or the evidence line.
    std::optional<std::string> workspaceLine;
    std::optional<std::string> requestCaption;
    std::optional<std::string> requestLabel;
    std::optional<std::string> evidence;
    // HOST, UP and LAST (when there was an event), in a still taller card.
    std::vector<std::string> facts;
    bool factsSideBySide = false;
    std::string cpu;
    std::string ram;
    std::optional<std::string> pid;
    // The link button's title, where the tile allows a link and the card has room for it.
    std::optional<std::string> linkButton;
    // The tile allows a link: its parts stay reachable to a screen reader, so the button can be pressed.
    bool childrenReachable = false;
    std::string spokenLabel;
    std::string linkSpokenLabel;
    std::string hoverHelp;

    friend bool operator==(const AgentTileCard&, const AgentTileCard&) = default;

    // The card of `tile` at w x h; ages are measured against `now`.
    static AgentTileCard make(const AgentWallTile& tile, double width, double height, Date now);

    static double scaleFor(double width, double height);
    // The age of a date: "just now" under a minute (and for a date in the future), "5m ago", "49h ago";
    // "unknown" without a date.
    static std::string elapsed(std::optional<Date> date, Date now);
    // A hook event's caption, "SIGNAL" for an event the table does not know.
    static std::string_view eventDescription(std::string_view event);
    // The line of the link sheet that tells the user what to copy from which terminal.
    static std::string linkExplanation(const AgentWallTile& tile);
};

} // namespace pv
