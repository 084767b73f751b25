/*
 * Decides what one agent card says and which rows it has room for. The card's size sets the scale,
 * and rows are added as height and width pass their thresholds. An optional field left empty means
 * its row does not appear, while a missing value in a row that fits becomes a placeholder word.
 * The spoken label is built at every size, so a small card still announces its workspace, request
 * and host. The current time is passed in rather than read here, so the ages depend only on the
 * arguments.
 */
#include "agents/agent_tile_card.hpp"

#include "common/display_format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pv {

namespace {

// Searched in order by exact name. The array size has to equal the number of rows: a spare slot
// would hold two empty views and give an empty event name an empty caption instead of the
// fallback.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> eventCaptions{{
    {agent_event::userPromptSubmit, "REQUEST"},
    {agent_event::preToolUse, "TOOL START"},
    {agent_event::postToolUse, "TOOL END"},
    {agent_event::postToolUseFailure, "TOOL FAILED"},
    {agent_event::preCompact, "COMPACT START"},
    {agent_event::postCompact, "COMPACT END"},
    {agent_event::postCompaction, "COMPACT END"},
    {agent_event::permissionRequest, "INPUT"},
    {agent_event::elicitation, "INPUT"},
    {agent_event::elicitationResult, "INPUT RECEIVED"},
    {agent_event::stop, "TURN END"},
    {agent_event::stopFailure, "FAILURE"},
    {agent_event::rateLimit, "RATE LIMIT"},
    {agent_event::interrupt, "INTERRUPT"},
    {agent_event::sessionStart, "SESSION START"},
    {agent_event::sessionEnd, "SESSION END"},
}};

constexpr std::string_view hoverSuffix =
    " · resident family RAM estimate. Latest request is a short label from the last prompt hook, not proof of "
    "current work. Shared pages may overlap.";

// Changes ASCII letters only, whatever the locale, and leaves the bytes of multi-byte UTF-8
// characters intact.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string str(std::string_view text) {
    return std::string(text);
}

// Serves both the drawn and the spoken figure, so the two are worded alike.
std::string ramText(const LiveProcess& process) {
    return display::byteCount(display::cappedByteCount(process.memory()));
}

} // namespace

double AgentTileCard::scaleFor(double width, double height) {
    // A 640 x 300 card has ratios 2 and 1.5 and gets 1.5; a 160 x 100 card has 0.5 for both and is
    // raised to 0.65.
    return std::min(std::max(std::min(width / referenceWidth, height / referenceHeight), minimumScale), maximumScale);
}

std::string AgentTileCard::elapsed(std::optional<Date> date, Date now) {
    if (!date) return str(unknownAge);
    const double age = now.since(*date);
    // NaN fails every ordered comparison below and would reach the integer conversion, so it
    // leaves here.
    if (std::isnan(age)) return str(unknownAge);
    // Whole seconds, the fraction dropped; a date in the future reads as just now.
    if (age < 60) return str(justNow);
    // 330 seconds read 5m ago, and 3599 still read 59m ago.
    if (age < 3600) return fmt::format("{}m ago", static_cast<std::int64_t>(age) / 60);
    // No day unit: two days and an hour read 49h ago. Saturated, so an absurd date cannot overflow.
    const double hours = std::floor(age / 3600);
    // Converting a double outside the integer's range is undefined. The bound sits just below the
    // largest int64, about 9.22e18, and also catches infinity.
    if (hours >= 9.2e18) return fmt::format("{}h ago", INT64_MAX);
    return fmt::format("{}h ago", static_cast<std::int64_t>(hours));
}

std::string_view AgentTileCard::eventDescription(std::string_view event) {
    for (const auto& [name, caption] : eventCaptions)
        if (name == event) return caption;
    return otherEvent;
}

std::string AgentTileCard::linkExplanation(const AgentWallTile& tile) {
    const std::int32_t pid = tile.process.id().pid;
    // Without a workspace the PID stands in for it, so the text then names the PID twice.
    const std::string terminal = tile.workspace ? *tile.workspace : fmt::format("PID {}", pid);
    return fmt::format("In the Codex terminal for {}, run /status and copy its full session ID. This links hook "
                       "events to terminal PID {} while that process is running. Change the link if Codex switches "
                       "sessions. The ID is hashed in memory. Linking reads no prompt or transcript.",
                       terminal, pid);
}

AgentTileCard AgentTileCard::make(const AgentWallTile& tile, double width, double height, Date now) {
    const LiveProcess& process = tile.process;
    const std::int32_t pid = process.id().pid;
    const std::string activityText(displayText(tile.activity));
    const std::string evidenceText = tile.evidenceSummary();
    AgentTileCard card;
    card.scale = scaleFor(width, height);
    card.activity = tile.activity;
    card.header = upper(activityText);
    card.appPath = process.appPath();
    card.name = process.agent() ? *process.agent() : process.name();

    // This bound is inclusive and the one for the facts is not: a height of exactly 150 shows the
    // workspace, while exactly 270 shows no facts.
    if (height >= detailHeight) {
        card.workspaceLine = tile.workspace ? str(workspacePrefix) + *tile.workspace : str(workspaceUnavailable);
        if (tile.taskLabel) {
            // A label without an observation time keeps its row and reads "unknown" as its age.
            card.requestCaption = str(latestRequestPrefix) + elapsed(tile.taskObservedAt, now);
            card.requestLabel = *tile.taskLabel;
        } else {
            card.evidence = evidenceText;
        }
    }
    if (height > factsAboveHeight) {
        card.facts.push_back(str(hostPrefix) + (tile.host ? *tile.host : str(hostUnavailable)));
        card.facts.push_back(str(upPrefix) + (tile.runningFor ? *tile.runningFor : str(upUnknown)));
        // HOST and UP fall back to placeholders, but LAST is left out without an event, so the
        // list holds two or three entries.
        if (tile.lastEvent)
            card.facts.push_back(str(lastPrefix) + str(eventDescription(*tile.lastEvent)) + " · " +
                                 elapsed(tile.lastEventAt, now));
        card.factsSideBySide = width >= factsSideBySideWidth;
    }
    // An absent reading shows the dash, while a measured zero shows 0.0%.
    card.cpu = str(cpuPrefix) + (process.cpu() ? fmt::format("{:.1f}%", *process.cpu()) : str(cpuMissing));
    card.ram = str(ramPrefix) + ramText(process);
    if (width > pidAboveWidth) card.pid = fmt::format("{}{}", pidPrefix, pid);
    if (tile.allowsSessionLink && height >= detailHeight)
        card.linkButton = str(tile.isSessionLinked ? relinkTitle : linkTitle);
    // Follows the tile alone, whatever the card's height, unlike the button's title above.
    card.childrenReachable = tile.allowsSessionLink;

    const auto orUnavailable = [](const std::optional<std::string>& value) {
        return value ? *value : std::string("unavailable");
    };
    // Reads the tile's own fields, since the card's optional rows may be unset at this size.
    card.spokenLabel = fmt::format("{}, {}, {}, workspace {}, latest request {}, host {}, running {}, resident RAM {}",
                                   card.name, activityText, evidenceText, orUnavailable(tile.workspace),
                                   orUnavailable(tile.taskLabel), orUnavailable(tile.host),
                                   tile.runningFor ? *tile.runningFor : std::string("unknown"), ramText(process));
    // Filled in for every card, so a set text here does not mean that there is a button.
    card.linkSpokenLabel = fmt::format("Link Codex terminal PID {} to its session", pid);
    card.hoverHelp = fmt::format("{} · PID {}{}", activityText, pid, hoverSuffix);
    return card;
}

} // namespace pv
