// The tray status as the application builds it: the icon carries the glyph and the sentence of the current
// count and is replaced only when the count changes; without a tray host nothing shows, sampling starts all
// the same and a tray that comes later shows the count of then; the panel's buttons open and raise their windows and its quit goes through the review.

#include "agent_app_fixture.hpp"
#include "agent_signal_fixture.hpp"
#include "live_fixtures.hpp"

#include "agents/agent_menu_status.hpp"
#include "agents/agent_status_glyph.hpp"
#include "agents/agent_status_menu.hpp"
#include "agents/agent_wall_window.hpp"
#include "application/pulse_vorix_app.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "shell/main_window.hpp"
#include "shell/tray_status.hpp"
#include "theme/vorix_button.hpp"

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>

namespace pv {
namespace {

using test::Proc;
using test::SignalSpec;

class AgentStatusApp : public test::AgentAppTest {
protected:
    std::unique_ptr<PulseVorixApp> make() {
        scripted.now = Date::fromUnix(1'800'000'000);
        auto services = scripted.services();
        services.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
        auto ownLive = std::make_unique<test::TestLiveModel>(std::move(services));
        live = ownLive.get();
        // Paused, the sampling loop publishes nothing over the crafted passes.
        live->setPaused(true);
        return makeApp(std::move(ownLive));
    }
    void sessions(const std::vector<std::string>& events) {
        std::vector<Proc> procs;
        for (std::size_t i = 0; i < events.size(); ++i)
            procs.push_back(Proc{.pid = static_cast<std::int32_t>(4000 + i), .name = "claude",
                                 .executable = "/usr/local/bin/claude", .memory = 100ULL << 20, .terminal = true});
        live->publishSnapshot(test::snapshotAt(scripted.now, procs));
        live->retainAgentState();
        for (std::size_t i = 0; i < events.size(); ++i)
            live->recordAgentSignal(SignalSpec{.process = procs[i].id(), .event = events[i], .observedAt = scripted.now}.build());
    }

    test::TestLiveModel* live = nullptr;
};

TEST_F(AgentStatusApp, TheIconShowsTheCountsGlyphAndSentenceAndChangesOnlyWithThem) {
    auto app = make();
    app->launch();
    processEvents();
    TrayStatus* tray = app->tray();
    ASSERT_TRUE(tray->showing());
    ASSERT_NE(app->agentStatus(), nullptr);
    QSystemTrayIcon* icon = tray->icon();
    const auto expectShows = [&](const AgentMenuSummary& summary) {
        EXPECT_EQ(icon->toolTip().toStdString(), summary.accessibilityLabel());
        const QImage shown = icon->icon().pixmap(QSize(33, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage glyph =
            AgentStatusGlyph::image(summary, qApp->devicePixelRatio()).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, glyph);
    };
    expectShows({});

    sessions({"PreToolUse", "PreToolUse", "StopFailure"});
    ASSERT_TRUE(waitFor([&] { return app->agentStatus()->summary().total == 3; }));
    processEvents();
    expectShows({2, 0, 1, 3});
    const qint64 key = icon->icon().cacheKey();
    const int draws = AgentStatusGlyph::draws();

    // Another pass with the same counts: the icon stays the one it was, nothing is drawn.
    const int recounts = app->agentStatus()->recounts();
    sessions({"PreToolUse", "UserPromptSubmit", "StopFailure"});
    ASSERT_TRUE(waitFor([&] { return app->agentStatus()->recounts() > recounts; }));
    processEvents();
    EXPECT_EQ(icon->icon().cacheKey(), key);
    EXPECT_EQ(AgentStatusGlyph::draws(), draws);
}

TEST_F(AgentStatusApp, WithoutATrayHostNothingShowsAndSamplingStartsAllTheSame) {
    trayHost = false;
    auto app = make();
    app->launch();
    processEvents();
    EXPECT_FALSE(app->tray()->showing());
    EXPECT_FALSE(app->tray()->panel()->isVisible());
    EXPECT_TRUE(live->started());
    // The icon waits for a tray, counting all along: one that starts later shows the counts of now.
    ASSERT_NE(app->agentStatus(), nullptr);
    sessions({"PreToolUse", "StopFailure"});
    ASSERT_TRUE(waitFor([&] { return app->agentStatus()->summary().total == 2; }));
    processEvents();
    trayHost = true;
    EXPECT_TRUE(app->tray()->showing());
    EXPECT_EQ(app->tray()->icon()->toolTip().toStdString(), (AgentMenuSummary{1, 0, 1, 2}).accessibilityLabel());
}

TEST_F(AgentStatusApp, ThePanelsButtonsOpenAndRaiseTheirWindowsAndItsQuitIsReviewed) {
    auto app = make();
    app->launch();
    processEvents();
    TrayPanel* panel = app->tray()->panel();
    AgentStatusMenu* menu = app->statusMenu();
    ASSERT_EQ(panel->content(), menu);

    panel->popUpAt(QPoint(10, 10));
    processEvents();
    menu->openWallButton()->click();
    processEvents();
    ASSERT_NE(app->agentWall(), nullptr);
    EXPECT_TRUE(app->agentWall()->isVisible());
    EXPECT_FALSE(panel->isVisible());

    app->mainWindow()->hide();
    panel->popUpAt(QPoint(10, 10));
    processEvents();
    menu->openAppButton()->click();
    processEvents();
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_FALSE(panel->isVisible());

    panel->popUpAt(QPoint(10, 10));
    processEvents();
    menu->settingsAction()->trigger();
    processEvents();
    ASSERT_NE(app->settingsWindow(), nullptr);
    EXPECT_TRUE(app->settingsWindow()->isVisible());

    EXPECT_EQ(reviews, 0);
    menu->quitAction()->trigger();
    EXPECT_EQ(reviews, 1);
    EXPECT_EQ(menu->quitAction()->text(), "Quit PulseVorix");
}

} // namespace
} // namespace pv
