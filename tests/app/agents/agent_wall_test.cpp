// The agent wall over a real live model fed through its own intake: crafted snapshots published as a pass
// publishes them, crafted hook signals recorded as the listener records them, and the model's clock moved by
// the test. What is checked is what a person sees: the cards, their order, their texts and colour, the link
// button, and the window's one request for full screen.

#include "../live/live_model_services.hpp"
#include "agent_signal_fixture.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"

#include "agents/agent_hook_setup_view.hpp"
#include "agents/agent_tile_view.hpp"
#include "agents/agent_wall_empty_state.hpp"
#include "agents/agent_wall_view.hpp"
#include "agents/agent_wall_window.hpp"
#include "shell/window_fit.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QLabel>
#include <QScreen>
#include <QTest>


namespace pv {
namespace {

using test::Proc;
using test::SignalSpec;

constexpr std::uint64_t MiB = 1ULL << 20;

Proc agent(std::int32_t pid, std::string name, std::uint64_t memory, bool terminal = true) {
    return Proc{.pid = pid, .name = name, .executable = "/usr/local/bin/" + name, .directory = "/home/me/" + name + "-repo",
                .cpu = 3.5, .memory = memory, .terminal = terminal};
}

class AgentWall : public test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        scripted.now = Date::fromUnix(1'800'000'000);
        model = std::make_unique<test::TestLiveModel>(services());
    }
    LiveViewModel::Services services() {
        auto s = scripted.services();
        // Every agent is found running by the presence check.
        s.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
        return s;
    }
    void publish(const std::vector<Proc>& procs) {
        model->publishSnapshot(test::snapshotAt(scripted.now, procs));
        model->retainAgentState();
    }
    void hook(const Proc& p, std::string event, double secondsAgo = 0) {
        model->recordAgentSignal(SignalSpec{.process = p.id(), .provider = "Claude", .event = std::move(event),
                                            .observedAt = scripted.now.adding(-secondsAgo)}
                                     .build());
    }
    std::vector<std::int32_t> shownPids(const AgentWallView& wall) {
        std::vector<std::int32_t> pids;
        for (const AgentTileView* card : wall.tiles()) pids.push_back(card->tile().id().pid);
        return pids;
    }
    test::ScriptedServices scripted;
    std::unique_ptr<test::TestLiveModel> model;
};

// The texts a person reads on the empty card, joined.
QString emptyCardText(const AgentWallView& wall) {
    QStringList texts;
    for (const QLabel* label : wall.emptyState()->findChildren<QLabel*>())
        if (label->isVisibleTo(wall.emptyState())) texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

TEST_F(AgentWall, WithoutSessionsTheEmptyCardSaysSoHowAgentsReportAndHowToLeave) {
    publish({agent(300, "worker", 10 * MiB)}); // not an agent
    for (const QSize size : {QSize(1080, 720), QSize(AgentWallWindow::minimumWidth, AgentWallWindow::minimumHeight)}) {
        SCOPED_TRACE(size.width());
        AgentWallView wall(*model);
        wall.resize(size);
        wall.show();
        processEvents();
        EXPECT_TRUE(wall.tiles().empty());
        AgentWallEmptyState* empty = wall.emptyState();
        ASSERT_TRUE(empty->isVisible());
        const QString text = emptyCardText(wall);
        EXPECT_TRUE(text.contains(QStringLiteral("No detected agent sessions"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ESC LEAVES FULL SCREEN"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("CTRL+W CLOSES THE WALL"))) << text.toStdString();
        EXPECT_TRUE(empty->hookSetup()->isVisible());
        // Whole within the wall and centred in it, its wrapped lines all shown.
        EXPECT_TRUE(wall.rect().contains(empty->geometry())) << empty->geometry().width();
        EXPECT_LE(std::abs(empty->geometry().center().x() - wall.rect().center().x()), 1);
        for (const QLabel* label : empty->findChildren<QLabel*>())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));

        // Its button opens the hook set-up sheet over the wall, once.
        QTest::mouseClick(empty->hookSetup(), Qt::LeftButton);
        QTest::mouseClick(empty->hookSetup(), Qt::LeftButton);
        ASSERT_NE(wall.hookSetupSheet(), nullptr);
        EXPECT_EQ(wall.window()->findChildren<AgentHookSetupView*>().size(), 1);
        wall.hookSetupSheet()->close();
    }
}

TEST_F(AgentWall, TheEmptyCardGivesWayToTheFirstSessionAndComesBackAfterTheLast) {
    publish({});
    AgentWallView wall(*model);
    wall.resize(1080, 720);
    wall.show();
    processEvents();
    ASSERT_TRUE(wall.emptyState()->isVisible());

    const Proc claude = agent(610, "claude", 300 * MiB);
    publish({claude});
    hook(claude, "PreToolUse");
    ASSERT_TRUE(waitFor([&] { return wall.tiles().size() == 1; }));
    EXPECT_FALSE(wall.emptyState()->isVisible());

    hook(claude, "SessionEnd");
    ASSERT_TRUE(waitFor([&] { return wall.tiles().empty(); }));
    EXPECT_TRUE(wall.emptyState()->isVisible());
}

TEST_F(AgentWall, CardsFollowTheModelsOrderAndLeaveAtSessionEnd) {
    const Proc small = agent(410, "claude", 200 * MiB), large = agent(420, "claude", 900 * MiB),
               middle = agent(430, "claude", 500 * MiB), equal = agent(405, "claude", 500 * MiB);
    publish({small, large, middle, equal});
    for (const Proc& p : {small, large, middle, equal}) hook(p, "PreToolUse");
    AgentWallView wall(*model);
    wall.resize(1080, 720);
    wall.show();
    processEvents();
    // More memory first; equal memory, the smaller pid first.
    EXPECT_EQ(shownPids(wall), (std::vector<std::int32_t>{420, 405, 430, 410}));
    // The largest session takes the top-left corner, at the wall's padding.
    EXPECT_EQ(wall.tiles().front()->geometry().topLeft(), QPoint(AgentWallView::padding, AgentWallView::padding));
    const AgentTileView* kept = wall.tiles().front();

    hook(middle, "SessionEnd");
    ASSERT_TRUE(waitFor([&] { return wall.tiles().size() == 3; }));
    EXPECT_EQ(shownPids(wall), (std::vector<std::int32_t>{420, 405, 410}));
    // The other cards are the same widgets, only laid out again.
    EXPECT_EQ(wall.tiles().front(), kept);
}

TEST_F(AgentWall, WorkTurnsAmberAtThePresenceCheckPast300SecondsWithoutAnyPass) {
    const Proc claude = agent(510, "claude", 300 * MiB);
    publish({claude});
    hook(claude, "PreToolUse", 299);
    AgentWallView wall(*model);
    wall.resize(700, 500);
    wall.show();
    processEvents();
    ASSERT_EQ(wall.tiles().size(), 1u);
    AgentTileView* card = wall.tiles().front();
    EXPECT_EQ(card->card().header, "WORKING");
    EXPECT_EQ(AgentTileView::color(card->card().activity), PulseTheme::mintInk.toQColor());
    // The dot at the top-left of the card is drawn in the card's colour.
    const auto dot = [&] { return card->grab().toImage().pixelColor(card->dotRect().center().toPoint()); };
    EXPECT_EQ(dot().rgb(), PulseTheme::mintInk.toQColor().rgb());

    const int passes = scripted.sampler->passes;
    scripted.now = scripted.now.adding(1.5);
    bool checked = false;
    model->checkAgentPresence([&] { checked = true; });
    ASSERT_TRUE(waitFor([&] { return checked; }));
    processEvents();
    ASSERT_TRUE(waitFor([&] { return wall.tiles().front()->card().header == "STATUS UNAVAILABLE"; }));
    EXPECT_EQ(wall.tiles().front(), card);
    EXPECT_EQ(dot().rgb(), PulseTheme::amber.toQColor().rgb());
    EXPECT_EQ(scripted.sampler->passes, passes);
}

TEST_F(AgentWall, EachActivityHasItsColour) {
    const std::vector<std::pair<AgentWallActivity, tw::TWColor>> cases{
        {AgentWallActivity::working, PulseTheme::mintInk},   {AgentWallActivity::failed, PulseTheme::coral},
        {AgentWallActivity::waiting, PulseTheme::amber},     {AgentWallActivity::rateLimited, PulseTheme::amber},
        {AgentWallActivity::stopped, PulseTheme::amber},     {AgentWallActivity::unavailable, PulseTheme::amber},
    };
    for (const auto& [activity, colour] : cases)
        EXPECT_EQ(AgentTileView::color(activity), colour.toQColor()) << displayText(activity);
}

TEST_F(AgentWall, ACardShowsItsRowsAndItsLinkButtonOnlyWhereTheyFit) {
    AgentWallTile tile(agent(4242, "codex", 151 * MiB).build());
    tile.allowsSessionLink = true;
    tile.workspace = "shop";
    std::vector<AgentWallTile> pressed;
    AgentTileView card([&](const AgentWallTile& t) { pressed.push_back(t); });
    card.setTile(tile, scripted.now);
    card.resize(300, 149);
    card.show();
    processEvents();
    EXPECT_EQ(card.linkButton(), nullptr);
    EXPECT_FALSE(card.drawnTexts().contains("WORKSPACE · shop"));
    EXPECT_TRUE(card.drawnTexts().contains("Codex"));
    EXPECT_EQ(card.accessibleName().toStdString(), card.card().spokenLabel);
    EXPECT_EQ(card.toolTip().toStdString(), card.card().hoverHelp);

    card.resize(300, 150);
    processEvents();
    ASSERT_NE(card.linkButton(), nullptr);
    EXPECT_TRUE(card.linkButton()->isVisible());
    EXPECT_EQ(card.linkButton()->text(), "LINK CODEX SESSION");
    EXPECT_EQ(card.linkButton()->accessibleName(), "Link Codex terminal PID 4242 to its session");
    EXPECT_TRUE(card.drawnTexts().contains("WORKSPACE · shop"));
    // Inside the card, below the name.
    EXPECT_TRUE(card.rect().contains(card.linkButton()->geometry()));
    card.linkButton()->click();
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].id(), tile.id());

    tile.isSessionLinked = true;
    card.setTile(tile, scripted.now);
    EXPECT_EQ(card.linkButton()->text(), "CHANGE SESSION LINK");

    // Taller than 270 and 500 wide: the facts, side by side, and the PID.
    card.resize(500, 300);
    processEvents();
    for (const char* text : {"HOST Unavailable", "UP Unknown", "PID 4242"})
        EXPECT_TRUE(card.drawnTexts().contains(text)) << text;
}

TEST_F(AgentWall, TheWindowAsksForFullScreenOnceAfterItIsFirstShown) {
    int asked = 0;
    const auto count = [&](QWidget* window) {
        ++asked;
        window->showFullScreen();
    };
    {
        AgentWallWindow window(*model, {}, count);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("PulseVorix \u2014 Agent wall"));
        // Left full screen, the window with room for its frame fits the screen it opens on.
        const QSize available = window.screen()->availableGeometry().size();
        EXPECT_LE(window.width() + window_fit::frameAllowanceWidth, available.width());
        EXPECT_LE(window.height() + window_fit::frameAllowanceHeight, available.height());
        EXPECT_EQ(window.minimumSize(), QSize(520, 360));
        window.show();
        EXPECT_EQ(asked, 0); // on a later turn
        processEvents();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(window.isFullScreen());
        // Leaving full screen is the user's choice, and showing the window again asks nothing.
        window.showNormal();
        window.hide();
        window.show();
        processEvents();
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(window.isFullScreen());
        EXPECT_TRUE(model->started());
    }
    {
        // Already full screen when the request runs: left as it is.
        AgentWallWindow window(*model, {}, count);
        window.showFullScreen();
        processEvents();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(window.isFullScreen());
        EXPECT_TRUE(window.fullScreenRequest()->requested());
    }
    {
        // A window closed before its turn came is never asked for.
        auto* window = new AgentWallWindow(*model, {}, count);
        window->show();
        delete window;
        processEvents();
        EXPECT_EQ(asked, 1);
    }
}

TEST_F(AgentWall, TheDesktopsKeysLeaveAndEnterFullScreenAndCloseTheWall) {
    const struct {
        const char* name;
        QKeyCombination key;
        bool fullScreenBefore;
        bool fullScreenAfter;
        bool shownAfter;
    } cases[] = {
        {"F11 leaves full screen", Qt::Key_F11, true, false, true},
        {"Escape leaves full screen", Qt::Key_Escape, true, false, true},
        {"F11 enters full screen again", Qt::Key_F11, false, true, true},
        {"Escape in a window changes nothing", Qt::Key_Escape, false, false, true},
        {"Ctrl+W closes the full-screen wall", Qt::CTRL | Qt::Key_W, true, true, false},
        {"Ctrl+W closes the windowed wall", Qt::CTRL | Qt::Key_W, false, false, false},
    };
    for (const auto& c : cases) {
        AgentWallWindow window(*model, {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.name;
        processEvents(); // the window's own request for full screen
        if (!c.fullScreenBefore) window.showNormal();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.name;
        ASSERT_EQ(window.isFullScreen(), c.fullScreenBefore) << c.name;
        QTest::keyClick(window.wall(), c.key.key(), c.key.keyboardModifiers());
        processEvents();
        EXPECT_EQ(window.isVisible(), c.shownAfter) << c.name;
        if (c.shownAfter) {
            EXPECT_EQ(window.isFullScreen(), c.fullScreenAfter) << c.name;
        }
    }
}

} // namespace
} // namespace pv
