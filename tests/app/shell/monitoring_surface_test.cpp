// Window surfaces: what the live model and the owner hear as a window shows, minimises, restores and
// closes; and the main window's content, dropped while closed and rebuilt on the page it showed.

#include "shell_fixture.hpp"

#include "shell/main_window.hpp"
#include "shell/monitoring_surface.hpp"

#include <QMainWindow>

namespace pv {
namespace {

using test::ShellTest;

// Checks the two things a surface reports about its window: whether it is visible and whether it
// is open. Visibility goes to the reporter, which keeps the latest value per surface id, and drops
// at once on close; the open state goes to a callback through the event loop, so quick changes
// merge into the last one. Minimising affects visibility alone. The last test puts the main
// window's content on top of this, where the open state decides whether a dashboard exists.
TEST(SurfaceVisibility, AWindowCountsWhileShownNotMinimisedAndExposedACoveredOneCannotBeTold) {
    EXPECT_TRUE(MonitoringSurface::visibleWindow(true, false, true));
    EXPECT_FALSE(MonitoringSurface::visibleWindow(true, true, true));
    EXPECT_FALSE(MonitoringSurface::visibleWindow(false, false, true));
    EXPECT_FALSE(MonitoringSurface::visibleWindow(true, false, false));
}

class Surfaces : public ShellTest {
protected:
    // Open states in the order they were reported, so a missing, extra or repeated report shows
    // up.
    std::vector<bool> opens;
    // The window must be a QMainWindow, because the cast is not checked. The window takes
    // ownership of the content widget.
    MonitoringSurface* surfaceBehind(QWidget& window) {
        auto* content = new QWidget;
        static_cast<QMainWindow&>(window).setCentralWidget(content);
        return new MonitoringSurface(content, reporter(), [this](bool open) { opens.push_back(open); });
    }
};

TEST_F(Surfaces, ShowMinimiseRestoreAndClose) {
    QMainWindow window;
    MonitoringSurface* surface = surfaceBehind(window);
    // Reading an unknown id from the map inserts false, so this holds whether the surface reported
    // itself hidden or has not reported yet.
    EXPECT_FALSE(surfaces[surface->id()]);
    processEvents();
    // A window that has not been shown still reports itself closed once the loop runs.
    EXPECT_EQ(opens, std::vector<bool>{false});

    window.show();
    processEvents();
    EXPECT_TRUE(surfaces[surface->id()]);
    EXPECT_EQ(opens, (std::vector<bool>{false, true}));

    window.setWindowState(Qt::WindowMinimized);
    processEvents();
    EXPECT_FALSE(surfaces[surface->id()]);
    window.setWindowState(Qt::WindowNoState);
    processEvents();
    EXPECT_TRUE(surfaces[surface->id()]);
    // Neither changed the open state.
    EXPECT_EQ(opens, (std::vector<bool>{false, true}));

    window.close();
    // Checked before events run: lost visibility is reported during the close itself, while the
    // open state follows only after the loop has run.
    EXPECT_FALSE(surfaces[surface->id()]);
    processEvents();
    EXPECT_EQ(opens, (std::vector<bool>{false, true, false}));

    window.show();
    processEvents();
    EXPECT_TRUE(surfaces[surface->id()]);
    EXPECT_EQ(opens, (std::vector<bool>{false, true, false, true}));
}

TEST_F(Surfaces, TwoWindowsCountSeparatelyAndAGoneSurfaceCountsAsNotVisible) {
    QMainWindow first, second;
    MonitoringSurface* a = surfaceBehind(first);
    MonitoringSurface* b = surfaceBehind(second);
    first.show();
    second.show();
    processEvents();
    EXPECT_EQ(visibleCount(), 2);
    first.close();
    EXPECT_EQ(visibleCount(), 1);
    EXPECT_TRUE(surfaces[b->id()]);
    // The id is copied first because deleting the content takes the surface with it. Taking the
    // central widget out hands its ownership to the test.
    const QUuid gone = b->id();
    delete second.takeCentralWidget();
    EXPECT_FALSE(surfaces[gone]);
    EXPECT_NE(a->id(), gone);
}

TEST_F(Surfaces, ASurfaceWithoutAReporterOnlyTellsOpenAndClose) {
    QMainWindow window;
    auto* content = new QWidget;
    window.setCentralWidget(content);
    new MonitoringSurface(content, {}, [this](bool open) { opens.push_back(open); });
    window.show();
    processEvents();
    window.close();
    processEvents();
    // The map stays empty because nothing was given to report visibility to. The window was shown
    // before the loop first ran, so the open list starts with true and has no initial false.
    EXPECT_TRUE(surfaces.empty());
    EXPECT_EQ(opens, (std::vector<bool>{true, false}));
}

TEST_F(Surfaces, OpeningAndClosingFasterThanTheLoopRunsReportsOnlyTheLastState) {
    QMainWindow window;
    surfaceBehind(window);
    window.show();
    window.close();
    window.show();
    window.close();
    processEvents();
    // Four changes leave one report, closed, since that is the state when the loop finally runs.
    EXPECT_EQ(opens, std::vector<bool>{false});
}

TEST_F(Surfaces, TheMainWindowDropsItsDashboardWhileClosedAndReopensOnTheRememberedPage) {
    std::vector<QString> remembered;
    // Opens as under the startup check, which keeps the first showing from starting the live
    // model; the start callback is empty here.
    auto* content = new DashboardWindowContent(
        diagnosis, live,
        {.destination = "Processes",
         .onDestinationChanged = [&](const QString& d) { remembered.push_back(d); },
         .pages = {},
         .startupCheck = true,
         .startLive = {}},
        reporter());
    MainWindow window(content);
    EXPECT_EQ(window.windowTitle(), "PulseVorix");
    EXPECT_EQ(window.minimumSizeHint().width() >= DashboardWindowContent::minimumWidth, true);
    window.show();
    processEvents();
    ASSERT_TRUE(content->dashboard());
    EXPECT_EQ(visibleCount(), 1);
    // Moves off the page given at construction, so that the remembered page and the initial one
    // differ.
    content->dashboard()->setDestination("Memory");

    window.setWindowState(Qt::WindowMinimized);
    processEvents();
    EXPECT_TRUE(content->dashboard()) << "minimising keeps the dashboard";
    EXPECT_EQ(visibleCount(), 0);
    window.setWindowState(Qt::WindowNoState);
    processEvents();

    window.close();
    EXPECT_EQ(visibleCount(), 0);
    // Visibility is already 0, but the dashboard is dropped only after the loop has handled the
    // close.
    processEvents();
    EXPECT_FALSE(content->dashboard());
    EXPECT_FALSE(content->windowOpen());

    // A request made while closed wins when the window comes back.
    live.setRequestedDestination("Fans & heat");
    window.show();
    processEvents();
    ASSERT_TRUE(content->dashboard());
    EXPECT_EQ(content->dashboard()->destination(), "Fans & heat");
    EXPECT_FALSE(live.state().requestedDestination);
    // A second round without a request. The content was built with "Processes", so coming back on
    // "Fans & heat" shows that it kept the last page, including one reached through a request.
    window.close();
    processEvents();
    window.show();
    processEvents();
    EXPECT_EQ(content->dashboard()->destination(), "Fans & heat");
    EXPECT_EQ(remembered.back(), "Fans & heat");
}

} // namespace
} // namespace pv
