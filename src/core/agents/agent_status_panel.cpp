/*
 * Turns session tiles and a summary of counts into the tray panel's strings, grouped rows and bar
 * geometry. The functions keep no state and can be called in any order. The count lines and the
 * bar read the summary, while sections and rows read the tiles, so the two agree only when the
 * caller built them from the same list. Missing values become placeholder words.
 */
#include "agents/agent_status_panel.hpp"

#include "common/display_format.hpp"
#include "sampling/live_snapshot.hpp"

#include <algorithm>

namespace pv {

std::string_view AgentStatusPanel::sectionTitle(AgentStatusGroup group) {
    switch (group) {
    case AgentStatusGroup::working:
        return "Working";
    case AgentStatusGroup::attention:
        return "Waiting, idle or unverified";
    case AgentStatusGroup::failed:
        return "Failed";
    }
    // Reached only for a value outside the enumerators; without a default case, compilers can warn
    // when a new group is left out.
    return {};
}

std::string_view AgentStatusPanel::countTitle(AgentStatusGroup group) {
    switch (group) {
    case AgentStatusGroup::working:
        return "WORKING";
    case AgentStatusGroup::attention:
        return "OTHER STATES";
    case AgentStatusGroup::failed:
        return "FAILED";
    }
    return {};
}

std::string AgentStatusPanel::workingLine(const AgentMenuSummary& summary) {
    return std::to_string(summary.working) + std::string(recentlyWorkingSuffix);
}

std::string AgentStatusPanel::totalLine(const AgentMenuSummary& summary) {
    // Clamped first, because a negative int cast to an unsigned type would wrap to a huge count.
    return display::counted(static_cast<std::uint64_t>(std::max(summary.total, 0)), session, sessions);
}

std::array<AgentStatusPanel::Section, 3> AgentStatusPanel::sections(const std::vector<AgentWallTile>& tiles) {
    // The enumerator's numeric value is the index below, so this order has to match the enum's.
    // The sections hold pointers into `tiles`, which must outlive them and not be reallocated
    // meanwhile.
    std::array<Section, 3> sections{{{AgentStatusGroup::working, sectionTitle(AgentStatusGroup::working), {}},
                                     {AgentStatusGroup::attention, sectionTitle(AgentStatusGroup::attention), {}},
                                     {AgentStatusGroup::failed, sectionTitle(AgentStatusGroup::failed), {}}}};
    for (const AgentWallTile& tile : tiles)
        sections[static_cast<std::size_t>(agentStatusGroup(tile.activity))].tiles.push_back(&tile);
    return sections;
}

std::vector<AgentStatusPanel::BarSegment> AgentStatusPanel::distribution(const AgentMenuSummary& summary,
                                                                        double width) {
    std::vector<AgentStatusGroup> present;
    for (const AgentStatusGroup group : groups)
        if (summary.count(group) > 0) present.push_back(group);
    // Leaving here also keeps `present.size() - 1` from wrapping and the total from being a zero
    // divisor.
    if (present.empty() || summary.total <= 0) return {BarSegment{std::nullopt, 0, std::max(width, 0.0)}};
    // The gaps come off before the room is shared: at width 348 with counts 2, 1 and 1, 340
    // remains, giving widths 170, 85 and 85 at x 0, 174 and 263.
    const double room = std::max(width - barGap * static_cast<double>(present.size() - 1), 0.0);
    std::vector<BarSegment> segments;
    double x = 0;
    for (const AgentStatusGroup group : present) {
        const double segment = room * summary.count(group) / summary.total;
        segments.push_back({group, x, segment});
        x += segment + barGap;
    }
    return segments;
}

std::string AgentStatusPanel::rowName(const AgentWallTile& tile) {
    return tile.process.agent().value_or(tile.process.name());
}

std::string AgentStatusPanel::rowWorkspace(const AgentWallTile& tile) {
    return tile.workspace.value_or(std::string(workspaceUnavailable));
}

std::string AgentStatusPanel::rowDetail(const AgentWallTile& tile) {
    return tile.taskLabel ? *tile.taskLabel : tile.evidenceSummary();
}

// Has to test the same field as rowDetail, or a request label would be dimmed like evidence.
bool AgentStatusPanel::rowDetailDimmed(const AgentWallTile& tile) {
    return !tile.taskLabel;
}

// Speaks the evidence even when the row shows a request label in its place.
std::string AgentStatusPanel::rowAccessibilityLabel(const AgentWallTile& tile) {
    return rowName(tile) + ", " + std::string(displayText(tile.activity)) + ", " + tile.evidenceSummary() +
           ", workspace " + tile.workspace.value_or("unavailable") + ", latest request " +
           tile.taskLabel.value_or("unavailable");
}

std::string AgentStatusPanel::diagnosisAccessibilityLabel(std::string_view status) {
    return std::string(diagnosisStatusPrefix) + std::string(status);
}

std::string AgentStatusPanel::memoryLine(std::string_view usedMemory, std::optional<std::string_view> pressure) {
    return std::string(ramEstimatePrefix) + std::string(usedMemory) + std::string(pressureSeparator) +
           std::string(pressure.value_or(measuring));
}

std::string AgentStatusPanel::socketsLine(std::optional<Date> portsDate, std::int64_t portCount, int agentCount) {
    const std::string detected =
        display::counted(static_cast<std::uint64_t>(std::max(agentCount, 0)), detectedSession, detectedSessions);
    // distantPast marks a pass that scanned no sockets, so the count is withheld; an absent date
    // still falls through to the count.
    if (portsDate && *portsDate == LiveSnapshot::distantPast) return std::string(socketsAwaitingRefresh) + detected;
    return display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(portCount, 0)), openSocket, openSockets) +
           std::string(socketsSeparator) + detected;
}

} // namespace pv
