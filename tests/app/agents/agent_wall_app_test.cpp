// The agent wall as the application opens it: from the first button of the Agent sessions page only, one
// wall at a time, brought forward while open and made afresh after it closed, counted among the windows
// whose closing may end a program without a tray host.

#include "agent_app_fixture.hpp"

#include "agents/agent_hook_setup_view.hpp"
#include "agents/agent_wall_view.hpp"
#include "agents/agent_wall_window.hpp"
#include "application/pulse_vorix_app.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "live/page/live_workloads_view.hpp"
#include "shell/dashboard_view.hpp"
#include "shell/main_window.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"

#include <QApplication>

namespace pv {
namespace {

class AgentWallApp : public test::AgentAppTest {
protected:
    std::unique_ptr<PulseVorixApp> make() { return makeApp(std::make_unique<test::TestLiveModel>(scripted.services())); }
    LiveWorkloadsView* livePage(PulseVorixApp& app, const QString& destination) {
        app.mainWindow()->content()->dashboard()->setDestination(destination);
        processEvents();
        return qobject_cast<LiveWorkloadsView*>(app.mainWindow()->content()->dashboard()->page());
    }
    int wallWindows() {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += dynamic_cast<AgentWallWindow*>(window) != nullptr && window->isVisible();
        return count;
    }
};

TEST_F(AgentWallApp, TheAgentSessionsPageOpensOrRaisesTheOneWall) {
    auto app = make();
    app->launch();
    processEvents();
    for (const char* page : {"Processes", "Ports", "Memory"}) {
        LiveWorkloadsView* view = livePage(*app, page);
        ASSERT_NE(view, nullptr) << page;
        EXPECT_EQ(view->agentWallButton(), nullptr) << page;
        EXPECT_EQ(view->hookSetupButton(), nullptr) << page;
    }
    LiveWorkloadsView* agents = livePage(*app, "Agent sessions");
    ASSERT_NE(agents, nullptr);
    VorixButton* button = agents->agentWallButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "insight agent sessions");
    EXPECT_EQ(button->accessibleName(), "Insight Agent Sessions");

    EXPECT_EQ(app->agentWall(), nullptr);
    button->click();
    processEvents();
    AgentWallWindow* wall = app->agentWall();
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->isVisible());
    // The wall's surface counts for the cadence, beside the main window's.
    EXPECT_EQ(app->live().state().visibleSurfaces.size(), 2u);

    // A second request brings the same wall forward, also from minimised.
    wall->showMinimized();
    processEvents();
    button->click();
    processEvents();
    EXPECT_EQ(app->agentWall(), wall);
    EXPECT_FALSE(wall->isMinimized());
    EXPECT_EQ(wallWindows(), 1);

    // Closed, it goes; the next request makes a fresh one, which asks for full screen again.
    wall->close();
    processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->agentWall(), nullptr);
    EXPECT_EQ(app->live().state().visibleSurfaces.size(), 1u);
    app->openAgentWall();
    processEvents();
    ASSERT_NE(app->agentWall(), nullptr);
    EXPECT_TRUE(app->agentWall()->fullScreenRequest()->requested());
    EXPECT_EQ(wallWindows(), 1);
}

TEST_F(AgentWallApp, TheSecondButtonOfTheAgentSessionsPageOpensAFreshHookSheetOverTheMainWindow) {
    auto app = make();
    app->launch();
    processEvents();
    LiveWorkloadsView* agents = livePage(*app, "Agent sessions");
    ASSERT_NE(agents, nullptr);
    VorixButton* button = agents->hookSetupButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "set up statuses\u2026");
    EXPECT_EQ(button->accessibleName(), "Set up statuses\u2026");
    EXPECT_EQ(button->toolTip(), "Copy local lifecycle hooks for Codex, Claude or Devin");

    for (int opening = 0; opening < 2; ++opening) {
        button->click();
        processEvents();
        auto* sheet = app->mainWindow()->findChild<AgentHookSetupView*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // Each opening starts with Codex and the JSON collapsed, whatever the last one was left at.
        EXPECT_EQ(sheet->provider(), "Codex");
        EXPECT_FALSE(sheet->jsonSection()->isExpanded());
        sheet->setProvider("Devin");
        sheet->jsonSection()->setExpanded(true);
        sheet->reject();
        processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(app->mainWindow()->findChild<AgentHookSetupView*>(), nullptr);
    }
}

TEST_F(AgentWallApp, WithoutATrayHostTheWallKeepsTheProgramAfterTheMainWindowCloses) {
    trayHost = false;
    auto app = make();
    app->launch();
    processEvents();
    app->openAgentWall();
    processEvents();
    app->mainWindow()->close();
    processEvents();
    EXPECT_EQ(reviews, 0);
    // Now the wall is the last window: its closing asks to quit, and the refused quit keeps it open.
    app->agentWall()->close();
    processEvents();
    EXPECT_EQ(reviews, 1);
    ASSERT_NE(app->agentWall(), nullptr);
    EXPECT_TRUE(app->agentWall()->isVisible());
}

} // namespace
} // namespace pv
