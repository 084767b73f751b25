// What one card of the agent wall shows at a size: its scale, the rows that fit, every text, the spoken label
// and the hover help. Tiles are crafted; the clock is a fixed date.

#include "agents/agent_tile_card.hpp"

#include "scoped_locale.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pv {
namespace {

// Every age in these tests is an offset in seconds from this date, passed in as the clock, so the
// texts do not depend on when the tests run.
const Date now = Date::fromUnix(1'800'000'000);

// A tile with every field that the card reads filled in. Tests that need a gap either clear a
// field of it or build a bare tile instead.
AgentWallTile codexTerminal() {
    // The CPU value 12.34 has to be rounded to "12.3%" on the card, and 402 shifted left by 20 is
    // exactly 402 MiB in bytes.
    AgentWallTile tile(LiveProcess(ProcessIdentity{4242, 1'700'000'000'000'000}, 1, 1000, "codex", "/usr/bin/codex",
                                   "/home/me/shop", 12.34, 402ULL << 20, true, false, {}, false, std::nullopt,
                                   std::nullopt, std::nullopt));
    tile.activity = AgentWallActivity::working;
    tile.workspace = "shop";
    tile.host = "gnome-terminal-server";
    tile.runningFor = "1h 5m";
    tile.taskLabel = "Tidy the importer";
    // 330 seconds are five and a half minutes, so the expected "5m ago" also shows that the age is
    // rounded down.
    tile.taskObservedAt = now.adding(-330);
    tile.lastEvent = "PreToolUse";
    tile.lastEventAt = now.adding(-20);
    tile.allowsSessionLink = true;
    return tile;
}

TEST(AgentTileCard, ScaleFollowsTheSmallerRatioBetweenFloorAndCap) {
    struct Case {
        double w, h, scale;
    };
    // The expected values fit a base size of 320 x 200. At 640 x 300 the ratios are 2 and 1.5, and
    // the smaller wins. At 100 x 100 the smaller ratio, 0.3125, is raised to 0.65, and at 1600 x
    // 900 the ratio 4.5 is held at 2.8.
    for (const Case& c : std::vector<Case>{{300, 140, 0.7}, {100, 100, 0.65}, {1600, 900, 2.8}, {320, 200, 1}, {640, 300, 1.5}})
        EXPECT_DOUBLE_EQ(AgentTileCard::make(codexTerminal(), c.w, c.h, now).scale, c.scale) << c.w << " x " << c.h;
}

TEST(AgentTileCard, RowsAppearAtTheirThresholds) {
    struct Case {
        double w, h;
        bool workspace, link, facts, sideBySide, pid;
    };
    // Most rows sit on either side of one limit. Workspace, request and link appear from a height
    // of 150 on; facts need more than 270; facts stand side by side from a width of 500; the pid
    // needs more than 360. The limits are not all of one kind: 150 and 500 are included, 270 and
    // 360 are not.
    const std::vector<Case> cases{
        {300, 140, false, false, false, false, false},
        {400, 149, false, false, false, false, true},
        {400, 150, true, true, false, false, true},
        {400, 270, true, true, false, false, true},
        {499, 271, true, true, true, false, true},
        {500, 271, true, true, true, true, true},
        {360, 300, true, true, true, false, false},
        {361, 300, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        const AgentTileCard card = AgentTileCard::make(codexTerminal(), c.w, c.h, now);
        const std::string at = std::to_string(int(c.w)) + " x " + std::to_string(int(c.h));
        EXPECT_EQ(card.workspaceLine.has_value(), c.workspace) << at;
        // The request label shares the workspace line's threshold, so one expected flag serves
        // both.
        EXPECT_EQ(card.requestLabel.has_value(), c.workspace) << at;
        EXPECT_EQ(card.linkButton.has_value(), c.link) << at;
        EXPECT_EQ(!card.facts.empty(), c.facts) << at;
        EXPECT_EQ(card.factsSideBySide, c.sideBySide) << at;
        EXPECT_EQ(card.pid.has_value(), c.pid) << at;
        // A tile that allows a link keeps its parts reachable even where the button does not fit.
        EXPECT_TRUE(card.childrenReachable) << at;
    }
}

TEST(AgentTileCard, TextsOfAFullCard) {
    // The card's numbers are compared as literal text, and "12.3" needs a point as its decimal
    // separator, so the locale is fixed before the card is made.
    const test::ScopedLocale locale("en_US.UTF-8");
    const AgentTileCard card = AgentTileCard::make(codexTerminal(), 600, 400, now);
    EXPECT_EQ(card.header, "WORKING");
    EXPECT_EQ(card.name, "Codex");
    EXPECT_EQ(card.workspaceLine, "WORKSPACE · shop");
    EXPECT_EQ(card.requestCaption, "LATEST REQUEST · 5m ago");
    EXPECT_EQ(card.requestLabel, "Tidy the importer");
    // With a task label present the request takes the place of the evidence on the card. The
    // spoken label below still carries the evidence.
    EXPECT_EQ(card.evidence, std::nullopt);
    EXPECT_EQ(card.facts,
              (std::vector<std::string>{"HOST gnome-terminal-server", "UP 1h 5m", "LAST TOOL START · just now"}));
    EXPECT_EQ(card.cpu, "CPU 12.3%");
    EXPECT_EQ(card.ram, "RAM 402 MiB");
    EXPECT_EQ(card.pid, "PID 4242");
    EXPECT_EQ(card.linkButton, "LINK CODEX SESSION");
    EXPECT_EQ(card.linkSpokenLabel, "Link Codex terminal PID 4242 to its session");
    // Speech uses the raw event name PreToolUse, while the visible fact translates it to "TOOL
    // START".
    EXPECT_EQ(card.spokenLabel, "Codex, Working, Last observed hook: PreToolUse, workspace shop, latest request Tidy "
                                "the importer, host gnome-terminal-server, running 1h 5m, resident RAM 402 MiB");
    EXPECT_EQ(card.hoverHelp,
              "Working · PID 4242 · resident family RAM estimate. Latest request is a short label from the last "
              "prompt hook, not proof of current work. Shared pages may overlap.");
}

TEST(AgentTileCard, TextsOfACardWithLittleEvidence) {
    const test::ScopedLocale locale("en_US.UTF-8");
    // No CPU reading and zero memory are different cases: the first must show a dash, the second a
    // real "0 KiB" in the spoken label.
    AgentWallTile tile(LiveProcess(ProcessIdentity{77, 1}, 1, 1000, "worker", "/opt/x/worker", "", std::nullopt,
                                   0, false, false, {}, false, std::nullopt, std::nullopt, std::nullopt));
    tile.activity = AgentWallActivity::rateLimited;
    // Being linked changes only the button's wording; whether there is a button depends on
    // allowsSessionLink, which the end of this test turns off while the tile stays linked.
    tile.isSessionLinked = true;
    tile.allowsSessionLink = true;
    const AgentTileCard card = AgentTileCard::make(tile, 600, 400, now);
    EXPECT_EQ(card.header, "RATE LIMITED");
    // No agent label: the process name.
    EXPECT_EQ(card.name, "worker");
    EXPECT_EQ(card.workspaceLine, "WORKSPACE UNAVAILABLE");
    EXPECT_EQ(card.requestCaption, std::nullopt);
    // Evidence fills the space only because there is no task label; the request caption is missing
    // for the same reason.
    EXPECT_EQ(card.evidence, "No hook from this session since app opened");
    // No last event: no LAST fact.
    EXPECT_EQ(card.facts, (std::vector<std::string>{"HOST Unavailable", "UP Unknown"}));
    EXPECT_EQ(card.cpu, "CPU —");
    EXPECT_EQ(card.linkButton, "CHANGE SESSION LINK");
    EXPECT_EQ(card.spokenLabel, "worker, Rate limited, No hook from this session since app opened, workspace "
                                "unavailable, latest request unavailable, host unavailable, running unknown, resident "
                                "RAM 0 KiB");

    // A task label without a time reads its age as unknown; a tile without a link has no button.
    tile.taskLabel = "Label";
    tile.allowsSessionLink = false;
    const AgentTileCard labelled = AgentTileCard::make(tile, 600, 400, now);
    EXPECT_EQ(labelled.requestCaption, "LATEST REQUEST · unknown");
    EXPECT_EQ(labelled.linkButton, std::nullopt);
    // Once linking is off, the card has no part of its own to reach and can be spoken as a whole.
    EXPECT_FALSE(labelled.childrenReachable);
}

TEST(AgentTileCard, ElapsedOnTheGivenClock) {
    struct Case {
        std::optional<double> ago;
        const char* text;
    };
    // Ages round down to whole minutes and, from 3600 seconds on, to whole hours: 3599 / 60 gives
    // 59, and 49 * 3600 + 59 gives 49. Hours are not turned into days. A date ahead of the clock,
    // as with -500, reads "just now" and not as a negative age.
    const std::vector<Case> cases{
        {std::nullopt, "unknown"}, {-500, "just now"},  {0, "just now"},       {59.9, "just now"},
        {60, "1m ago"},            {300, "5m ago"},     {3599, "59m ago"},     {3600, "1h ago"},
        {49 * 3600 + 59, "49h ago"},
    };
    for (const Case& c : cases) {
        // The sign is flipped because the table holds ages: 300 becomes a date 300 seconds before
        // now, and -500 one that lies ahead.
        const std::optional<Date> date = c.ago ? std::optional(now.adding(-*c.ago)) : std::nullopt;
        EXPECT_EQ(AgentTileCard::elapsed(date, now), c.text) << (c.ago ? *c.ago : -1);
    }
}

TEST(AgentTileCard, EventCaptions) {
    // The match is exact and case-sensitive, so "stop" falls through to "SIGNAL" although "Stop"
    // has a caption. Unknown and empty names get the same fallback, which means no event leaves
    // the card without a caption.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"UserPromptSubmit", "REQUEST"},
        {"PreToolUse", "TOOL START"},
        {"PostToolUse", "TOOL END"},
        {"PostToolUseFailure", "TOOL FAILED"},
        {"PreCompact", "COMPACT START"},
        {"PostCompact", "COMPACT END"},
        {"PostCompaction", "COMPACT END"},
        {"PermissionRequest", "INPUT"},
        {"Elicitation", "INPUT"},
        {"ElicitationResult", "INPUT RECEIVED"},
        {"Stop", "TURN END"},
        {"StopFailure", "FAILURE"},
        {"RateLimit", "RATE LIMIT"},
        {"Interrupt", "INTERRUPT"},
        {"SessionStart", "SESSION START"},
        {"SessionEnd", "SESSION END"},
        {"Notification", "SIGNAL"},
        {"stop", "SIGNAL"},
        {"", "SIGNAL"},
    };
    for (const auto& [event, caption] : cases)
        EXPECT_EQ(AgentTileCard::eventDescription(event), caption) << event;
}

TEST(AgentTileCard, LinkExplanationNamesTheWorkspaceOrThePid) {
    AgentWallTile tile = codexTerminal();
    EXPECT_EQ(AgentTileCard::linkExplanation(tile),
              "In the Codex terminal for shop, run /status and copy its full session ID. This links hook events to "
              "terminal PID 4242 while that process is running. Change the link if Codex switches sessions. The ID "
              "is hashed in memory. Linking reads no prompt or transcript.");
    // Without a workspace the pid has to identify the terminal in the opening words as well.
    tile.workspace.reset();
    // The first 40 characters reach just past the part that changes, so the rest of the text is
    // checked only once, above.
    EXPECT_EQ(AgentTileCard::linkExplanation(tile).substr(0, 40), "In the Codex terminal for PID 4242, run ");
}

} // namespace
} // namespace pv
