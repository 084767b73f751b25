// The model's observers against real services: logind's signal on a private stand-in system bus, and focus
// changes on a private X server.

#include "desktop/logind_sleep_watcher.hpp"
#include "live/model/live_view_model.hpp"
#include "platform/x11_desktop.hpp"

#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "private_bus.hpp"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <fstream>

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include "xvfb_server.hpp"

namespace pv {
namespace {

// Runs the event loop until `done` holds; false when it still does not after a generous while.
template <class F> bool spinUntil(F done) {
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class SleepAndWake : public test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        address = QString::fromStdString(bus.address());
        logind = QDBusConnection::connectToBus(address, "pv-test-logind");
        ASSERT_TRUE(logind.registerService(LogindSleepWatcher::service));
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("pv-test-logind");
        QDBusConnection::disconnectFromBus("pv-test-impostor");
        QDBusConnection::disconnectFromBus("pv-test-system");
    }
    static QDBusMessage prepareForSleep(bool sleeping) {
        auto signal = QDBusMessage::createSignal(LogindSleepWatcher::path, LogindSleepWatcher::interface,
                                                 LogindSleepWatcher::member);
        signal << sleeping;
        return signal;
    }

    test::PrivateBus bus;
    QString address;
    QDBusConnection logind{QString()};
    test::ScriptedServices scripted;
};

TEST_F(SleepAndWake, PrepareForSleepStopsTheHeartbeatAndTheWakeAsksForANewWindow) {
    auto services = scripted.services();
    services.systemBus = [this] { return QDBusConnection::connectToBus(address, "pv-test-system"); };
    test::TestLiveModel model(services);
    int resets = 0;
    model.measurementResetObserver = [&] { ++resets; };
    model.editableState().visibleSurfaces.insert("surface-1");
    model.updateHeartbeat();
    model.observeSleepAndWake();
    model.observeSleepAndWake(); // once is enough; a second call installs nothing more
    ASSERT_TRUE(model.observingSleepAndWake());

    // A peer that is not logind cannot put the model to sleep. The blocking call after its signal makes
    // sure the bus has routed it before logind's own signal below.
    auto impostor = QDBusConnection::connectToBus(address, "pv-test-impostor");
    ASSERT_TRUE(impostor.send(prepareForSleep(true)));
    impostor.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));

    const auto generation = model.measurementGeneration();
    ASSERT_TRUE(logind.send(prepareForSleep(true)));
    ASSERT_TRUE(spinUntil([&] { return resets > 0; }));
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(model.heartbeat().running());
    EXPECT_FALSE(model.needsNewMeasurementWindow());
    EXPECT_NE(model.measurementGeneration(), generation);

    ASSERT_TRUE(logind.send(prepareForSleep(false)));
    ASSERT_TRUE(spinUntil([&] { return resets > 1; }));
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(model.needsNewMeasurementWindow());
    // Not started yet: the wake leaves the heartbeat to start().
    EXPECT_FALSE(model.heartbeat().running());
}

TEST(SleepWatcherWithoutBus, StaysSilent) {
    LogindSleepWatcher watcher(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "pv-test-none"));
    EXPECT_FALSE(watcher.listening());
    QDBusConnection::disconnectFromBus("pv-test-none");
}

class ForegroundObservation : public test::OffscreenApplicationTest {
protected:
    static void SetUpTestSuite() { server = new test::XvfbServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (server->display().empty()) GTEST_SKIP() << "Xvfb is not available";
        std::filesystem::create_directories(scripted.folder / "applications");
        std::ofstream(scripted.folder / "applications/org.example.PvTest.desktop")
            << "[Desktop Entry]\nName=Pv Test\nStartupWMClass=PvTestApp\n";
    }

    static test::XvfbServer* server;
    test::ScriptedServices scripted;
};

test::XvfbServer* ForegroundObservation::server = nullptr;

TEST_F(ForegroundObservation, ActivationOfAnotherApplicationIsSeenWithoutAPass) {
    auto services = scripted.services();
    services.display = server->display();
    services.ownPID = ::getpid();
    auto applications =
        std::make_shared<DesktopEntryIndex>(std::vector<std::filesystem::path>{scripted.folder / "applications"});
    applications->refresh();
    services.desktop = std::make_shared<X11Desktop>(server->display(), applications);
    test::TestLiveModel model(services);
    model.observeForeground();
    ASSERT_TRUE(model.observingForeground());
    EXPECT_FALSE(model.state().foreground.lastExternalApp());

    test::XClientProcess client(server->display(), "PvTestApp");
    ASSERT_TRUE(client.window());
    ASSERT_TRUE(spinUntil([&] { return model.state().foreground.lastExternalPID() == client.pid(); }));
    EXPECT_EQ(model.state().foreground.lastExternalApp()->name, "Pv Test");
    EXPECT_EQ(model.state().foreground.lastExternalApp()->bundleID, "org.example.PvTest");

    // This program's own window in front: the observer hears it, the context keeps the client.
    Display* own = XOpenDisplay(server->display().c_str());
    ASSERT_NE(own, nullptr);
    test::activate(own, test::createAppWindow(own, "PulseVorix"));
    auto desktop = X11Desktop(server->display());
    ASSERT_TRUE(spinUntil([&] {
        const auto front = desktop.frontmostApplication();
        return front && front->pid == ::getpid();
    }));
    spinUntil([] { return true; });
    model.refreshForegroundContext();
    EXPECT_EQ(model.state().foreground.lastExternalPID(), client.pid());
    XCloseDisplay(own);
}

} // namespace
} // namespace pv
