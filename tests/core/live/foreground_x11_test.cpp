// The foreground context against a real X server and a real X client in another process.

#include "live/foreground_context.hpp"
#include "platform/active_window_watch.hpp"
#include "platform/x11_desktop.hpp"

#include "live_fixtures.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include "xvfb_server.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;

class ForegroundOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new test::XvfbServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (server->display().empty()) GTEST_SKIP() << "Xvfb is not available";
        std::ofstream(folder / "org.example.PvTest.desktop")
            << "[Desktop Entry]\nName=Pv Test\nStartupWMClass=PvTestApp\n";
        own = XOpenDisplay(server->display().c_str());
        ASSERT_NE(own, nullptr);
    }
    void TearDown() override {
        if (own) XCloseDisplay(own);
    }

    static test::XvfbServer* server;
    const test::TempFolder temp{"pv-x11-apps"};
    const fs::path folder = temp.path();
    Display* own = nullptr;
};

test::XvfbServer* ForegroundOnX11::server = nullptr;

TEST_F(ForegroundOnX11, SeesTheClientIgnoresItselfAndTargetsForLessThan300Seconds) {
    test::XClientProcess client(server->display(), "PvTestApp");
    ASSERT_TRUE(client.window());
    auto applications = std::make_shared<DesktopEntryIndex>(std::vector<fs::path>{folder});
    applications->refresh();
    X11Desktop desktop(server->display(), applications);

    const auto front = desktop.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->name, "Pv Test");
    EXPECT_EQ(front->bundleID, "org.example.PvTest");
    EXPECT_EQ(front->pid, client.pid());

    ForegroundContext context;
    const Date seen{9e8};
    ASSERT_TRUE(context.accept(front, ::getpid(), seen));

    // This program's own window comes to the front, then a window that names no process: neither replaces
    // the application the user worked in.
    const Window mine = test::createAppWindow(own, "PulseVorix");
    test::activate(own, mine);
    const auto self = desktop.frontmostApplication();
    ASSERT_TRUE(self);
    EXPECT_EQ(self->pid, ::getpid());
    EXPECT_FALSE(context.accept(self, ::getpid(), seen.adding(1)));
    test::activate(own, test::createAppWindow(own, "Anonymous", false));
    EXPECT_FALSE(context.accept(desktop.frontmostApplication(), ::getpid(), seen.adding(2)));
    EXPECT_EQ(context.lastExternalPID(), client.pid());
    EXPECT_EQ(context.lastExternalApp()->name, "Pv Test");

    // The registry knows the client by its managed window, not this program (it lists no window).
    EXPECT_EQ(desktop.runningApplication(client.pid()), RunningApplication{"org.example.PvTest"});
    EXPECT_FALSE(desktop.runningApplication(::getpid()));

    const auto snapshot = test::liveSnapshot({test::liveProcess(::getpid()), test::liveProcess(client.pid())});
    const auto target = context.probeTarget(snapshot, seen.adding(299), desktop);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->identity, snapshot.processes()[1].id());
    EXPECT_EQ(target->bundleID, "org.example.PvTest");
    EXPECT_FALSE(context.probeTarget(snapshot, seen.adding(300), desktop));
}

// GTK 4 and KDE name a window's desktop entry in properties of their own, which come before its class; a
// property that names no entry, or holds no id, leaves the class to decide.
TEST_F(ForegroundOnX11, ToolkitPropertiesNameTheDesktopEntryBeforeTheClass) {
    std::ofstream(folder / "org.gtk.Demo4.desktop") << "[Desktop Entry]\nName=GTK Demo\n";
    std::ofstream(folder / "org.kde.dolphin.desktop") << "[Desktop Entry]\nName=Dolphin\n";
    auto applications = std::make_shared<DesktopEntryIndex>(std::vector<fs::path>{folder});
    applications->refresh();
    X11Desktop desktop(server->display(), applications);
    const auto text = [&](Window window, const char* property, const std::string& value, const char* type) {
        XChangeProperty(own, window, XInternAtom(own, property, False), XInternAtom(own, type, False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(value.data()),
                        static_cast<int>(value.size()));
    };
    const struct {
        const char* windowClass;
        const char* property;
        std::string value;
        const char* type;
        std::string name;
        std::optional<std::string> bundleID;
    } cases[] = {
        {"gtk4-demo", "_GTK_APPLICATION_ID", "org.gtk.Demo4", "UTF8_STRING", "GTK Demo", "org.gtk.Demo4"},
        {"dolphin", "_KDE_NET_WM_DESKTOP_FILE", "org.kde.dolphin", "UTF8_STRING", "Dolphin", "org.kde.dolphin"},
        {"dolphin", "_KDE_NET_WM_DESKTOP_FILE", "org.kde.dolphin.desktop", "STRING", "Dolphin", "org.kde.dolphin"},
        // No entry of that id: the class decides, here naming the test's entry.
        {"PvTestApp", "_GTK_APPLICATION_ID", "org.example.Missing", "UTF8_STRING", "Pv Test", "org.example.PvTest"},
        // Not an id: a path, a value past the bound, a value of another type.
        {"gtk4-demo", "_GTK_APPLICATION_ID", "../org.gtk.Demo4", "UTF8_STRING", "gtk4-demo", std::nullopt},
        {"gtk4-demo", "_GTK_APPLICATION_ID", "org.gtk.Demo4" + std::string(300, 'x'), "UTF8_STRING", "gtk4-demo",
         std::nullopt},
        {"gtk4-demo", "_GTK_APPLICATION_ID", "org.gtk.Demo4", "ATOM", "gtk4-demo", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Window window = test::createAppWindow(own, c.windowClass);
        text(window, c.property, c.value, c.type);
        test::activate(own, window);
        const auto front = desktop.frontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->name, c.name);
        EXPECT_EQ(front->bundleID, c.bundleID);
    }
}

TEST_F(ForegroundOnX11, ActiveWindowChangesWakeTheWatch) {
    auto watch = ActiveWindowWatch::open(server->display());
    ASSERT_TRUE(watch);
    ASSERT_GE(watch->fd(), 0);
    EXPECT_FALSE(watch->activeWindowChanged());

    test::activate(own, test::createAppWindow(own, "PvTestApp"));
    pollfd p{watch->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    EXPECT_TRUE(watch->activeWindowChanged());
    EXPECT_FALSE(watch->activeWindowChanged());

    // Another property of the root window is no activation.
    test::setWindowList(own, DefaultRootWindow(own), "_NET_CLIENT_LIST", {});
    XSync(own, False);
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    EXPECT_FALSE(watch->activeWindowChanged());
}

TEST(ForegroundWithoutX11, NoDisplayAnswersNothing) {
    X11Desktop desktop("");
    EXPECT_FALSE(desktop.frontmostApplication());
    EXPECT_FALSE(desktop.runningApplication(1));
    EXPECT_FALSE(X11Desktop(":987").frontmostApplication());
    EXPECT_FALSE(ActiveWindowWatch::open(""));
}

} // namespace
} // namespace pv
