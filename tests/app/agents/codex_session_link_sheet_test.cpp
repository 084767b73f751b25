// The Codex session link sheet over a real live model: what it passes to the model, what it shows on a
// refusal, how it closes, and the wall's card following the link.

#include "../live/live_model_services.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"

#include "agents/agent_session_key.hpp"
#include "agents/agent_tile_view.hpp"
#include "agents/agent_wall_view.hpp"
#include "agents/codex_session_link_sheet.hpp"
#include "agents/agents_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QLabel>
#include <QLineEdit>

namespace pv {
namespace {

using test::Proc;

// Canonical lower-case form of the one session ID the tests link. They type it padded, upper-cased
// or cut short, or link it to the other terminal first so that a second link collides.
constexpr const char* uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Each test gets a model whose published snapshot holds two Codex terminals, PIDs 610 and 620, and
// opens sheets on the tiles that model reports.
class LinkSheet : public test::OffscreenApplicationTest {
protected:
    // Also called by hand to start over within a test. It replaces the model, so no sheet made on
    // the earlier one may still be alive at that point.
    void SetUp() override {
        scripted.now = Date::fromUnix(1'800'000'000);
        model = std::make_unique<test::TestLiveModel>(scripted.services());
        model->publishSnapshot(test::snapshotAt(scripted.now, {terminal, other}));
    }
    // Finds the model's current tile for a process by its identity. When there is none, the
    // failure is recorded without stopping the test, and a tile built from the process alone is
    // returned so that the caller still has a value.
    AgentWallTile tileOf(const Proc& p) {
        for (const AgentWallTile& t : model->agentWallTiles())
            if (t.id() == p.id()) return t;
        ADD_FAILURE() << "no tile for " << p.pid;
        return AgentWallTile(p.build());
    }
    std::unique_ptr<CodexSessionLinkSheet> sheetFor(const Proc& p) {
        // The sheet receives the tile as it stands now; what a test changes in the model
        // afterwards happens behind an open sheet. The host is its Qt parent, but the returned
        // pointer deletes the sheet first, which takes it off the host's children.
        auto sheet = std::make_unique<CodexSessionLinkSheet>(*model, tileOf(p), &host);
        sheet->show();
        processEvents();
        return sheet;
    }

    // Has no directory, unlike the other terminal, so the sheet must fall back on "PID 610" where
    // it says "api" for PID 620.
    const Proc terminal{.pid = 610, .name = "codex", .executable = "/usr/local/bin/codex", .memory = 1 << 28,
                        .terminal = true};
    const Proc other{.pid = 620, .name = "codex", .executable = "/usr/local/bin/codex", .directory = "/home/me/api",
                     .memory = 1 << 27, .terminal = true};
    // Declared before the model built from its services, so it is destroyed after it.
    test::ScriptedServices scripted;
    std::unique_ptr<test::TestLiveModel> model;
    QWidget host;
};

TEST_F(LinkSheet, BlankTextDisablesLinkingAndTheTypedTextGoesUntrimmed) {
    auto sheet = sheetFor(terminal);
    EXPECT_EQ(sheet->titleLabel()->text(), "Link Codex session");
    EXPECT_EQ(sheet->field()->placeholderText(), "Session ID");
    EXPECT_EQ(sheet->width(), CodexSessionLinkSheet::sheetWidth);
    // No workspace: the terminal is named by its pid.
    EXPECT_TRUE(sheet->explanationLabel()->text().startsWith("In the Codex terminal for PID 610, run /status"));
    EXPECT_EQ(sheet->removeButton(), nullptr);
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    // Empty, spaces only and spaces around a tab: the button must look for visible text, not just
    // for a non-empty field.
    for (const char* blank : {"", "   ", " \t "}) {
        sheet->field()->setText(blank);
        EXPECT_FALSE(sheet->linkButton()->isEnabled()) << '"' << blank << '"';
    }
    // Spaces around an upper-case ID: the model trims and folds it, and links.
    sheet->field()->setText(QStringLiteral("  %1  ").arg(QString(uuid).toUpper()));
    ASSERT_TRUE(sheet->linkButton()->isEnabled());
    sheet->linkButton()->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet->isVisible());
    // The stored key must equal the one made from the lower-case constant, although the typed text
    // was padded and upper-case. With no link stored, at() throws and the test fails as well.
    EXPECT_EQ(model->state().agents.codexSessionLinks.at(terminal.id()), *AgentSessionKey::make(uuid));
}

TEST_F(LinkSheet, ARefusalKeepsTheSheetAndTheTextAndShowsTheModelsReasonInCoral) {
    // `before` changes the model between opening the sheet and pressing its button; an empty one
    // is skipped.
    struct Case {
        const char* name;
        QString typed;
        std::function<void()> before;
        QString message;
    };
    // The first case types only the first 8 of the ID's 36 characters. The lambdas reach the model
    // through the fixture when they run, so they act on the one the loop has just made.
    const std::vector<Case> cases{
        {"not a session ID", "0f8fad5b", {}, "Enter the full session ID shown by this Codex terminal."},
        {"linked elsewhere", uuid,
         [&] {
             AgentStateChange ignored;
             const auto snapshot = test::snapshotAt(scripted.now, {terminal, other});
             // Gives the ID to PID 620 straight in the model's state, so the sheet open for PID
             // 610 collides with it.
             model->editableState().agents.linkCodexSession(uuid, other.id(), &snapshot, ignored);
         },
         "This session is already linked to another terminal."},
        {"terminal gone", uuid, [&] { model->publishSnapshot(test::snapshotAt(scripted.now, {other})); },
         "This Codex terminal is no longer running."},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, or the link to PID 620 from the second case would still
        // stand in the third.
        SetUp();
        auto sheet = sheetFor(terminal);
        // Must follow the opening: with the terminal already gone, there would be no tile to open
        // the sheet on.
        if (c.before) c.before();
        sheet->field()->setText(c.typed);
        sheet->linkButton()->click();
        processEvents();
        EXPECT_TRUE(sheet->isVisible()) << c.name;
        EXPECT_EQ(sheet->field()->text(), c.typed) << c.name;
        EXPECT_TRUE(sheet->errorLabel()->isVisible()) << c.name;
        EXPECT_EQ(sheet->errorLabel()->text(), c.message) << c.name;
        EXPECT_EQ(sheet->errorLabel()->palette().color(QPalette::WindowText), PulseTheme::coral.toQColor()) << c.name;
        // Typing keeps the message until the next press.
        sheet->field()->setText("x");
        EXPECT_TRUE(sheet->errorLabel()->isVisible()) << c.name;
    }
}

TEST_F(LinkSheet, RemoveLinkRemovesAndClosesAlsoWhenTheLinkIsAlreadyGone) {
    // Linked before the sheet opens, because the remove button exists only for a tile that already
    // has a link.
    ASSERT_EQ(model->linkCodexSession(uuid, other.id()), std::nullopt);
    for (const bool goneMeanwhile : {false, true}) {
        if (goneMeanwhile) {
            // The first round removed the link, so the second has to make it again.
            ASSERT_EQ(model->linkCodexSession(uuid, other.id()), std::nullopt);
        }
        auto sheet = sheetFor(other);
        EXPECT_TRUE(sheet->explanationLabel()->text().startsWith("In the Codex terminal for api, run /status"));
        ASSERT_NE(sheet->removeButton(), nullptr);
        EXPECT_EQ(sheet->removeButton()->text(), "Remove link");
        if (goneMeanwhile) model->removeCodexSessionLink(other.id());
        int announced = 0;
        // Connected after the removal above, so only what the button causes is counted. With the
        // sheet as context, the connection ends with the round and never reaches a counter that is
        // gone.
        QObject::connect(model.get(), &LiveViewModel::codexSessionLinksChanged, sheet.get(), [&] { ++announced; });
        sheet->removeButton()->click();
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(model->state().agents.codexSessionLinks.contains(other.id()));
        // Round one removes a real link and is announced once; round two finds nothing to remove,
        // so it closes the sheet without an announcement.
        EXPECT_EQ(announced, goneMeanwhile ? 0 : 1);
    }
}

TEST_F(LinkSheet, TheWallOpensItForTheCardAndTheCardsButtonFollowsTheLink) {
    QWidget window;
    // The window owns the wall and deletes it at the end of the test.
    auto* wall = new AgentWallView(*model, &window);
    wall->resize(900, 600);
    window.resize(900, 600);
    window.show();
    processEvents();
    AgentTileView* card = nullptr;
    // Picked by identity, since the wall shows a card for PID 620 too.
    for (AgentTileView* shown : wall->tiles())
        if (shown->tile().id() == terminal.id()) card = shown;
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->linkButton(), nullptr);
    EXPECT_EQ(card->linkButton()->text(), "LINK CODEX SESSION");

    card->linkButton()->click();
    processEvents();
    ASSERT_NE(wall->linkSheet(), nullptr);
    ASSERT_TRUE(wall->linkTarget().has_value());
    EXPECT_EQ(wall->linkTarget()->id(), terminal.id());
    EXPECT_EQ(wall->linkSheet()->windowModality(), Qt::WindowModal);
    wall->linkSheet()->field()->setText(uuid);
    wall->linkSheet()->linkButton()->click();
    processEvents();
    EXPECT_FALSE(wall->linkTarget().has_value());
    processEvents();
    // Read through the card found at the start, so the same widget must have taken up the new
    // link.
    EXPECT_EQ(card->linkButton()->text(), "CHANGE SESSION LINK");

    // Cancel changes nothing and empties the target.
    card->linkButton()->click();
    processEvents();
    ASSERT_NE(wall->linkSheet(), nullptr);
    // Its presence shows that the second sheet was opened on the tile as now linked.
    ASSERT_NE(wall->linkSheet()->removeButton(), nullptr);
    wall->linkSheet()->cancelButton()->click();
    processEvents();
    EXPECT_FALSE(wall->linkTarget().has_value());
    EXPECT_TRUE(model->state().agents.codexSessionLinks.contains(terminal.id()));
}

} // namespace
} // namespace pv
