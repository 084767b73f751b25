// The app-response probe on a real accessibility bus: at-spi2-core's launcher on a private session bus and a
// Qt application with accessibility on, asked through the reader the program builds.

#include "live/app_response_reader.hpp"
#include "live/atspi_accessibility.hpp"

#include "accessibility_bus.hpp"
#include "temp_folder.hpp"

#include "pv_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
// Last: Xlib's macros (Status, None) would clash with the names above.
#include "xvfb_server.hpp"
#undef Status
#undef None

namespace pv {
namespace {

using ProbeStatus = AppResponseProbe::Status;

class AtspiProbe : public ::testing::Test {
protected:
    void SetUp() override {
        // Missing packages fail here with what to install: scripts/test installs them, so CI never skips.
        ASSERT_EQ(a11y.problem(), "");
        ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start (package xvfb)";
        // The program's own road: the reader's system sources find the session bus in the environment.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", a11y.sessionAddress().c_str(), 1);
    }

    // The reader as the program builds it; a fresh one per probe, so the 5 s cadence never refuses.
    std::optional<AppResponseProbe> probe(const std::optional<AppProbeTarget>& target,
                                          std::function<ProcessPresence(const ProcessIdentity&)> presence = {}) {
        auto sources = AppResponseReader::systemSources();
        sources.accessibility = service;
        if (presence) sources.presence = std::move(presence);
        return AppResponseReader(sources).sample(target, true);
    }

    static AppProbeTarget targetOf(pid_t pid) {
        PVProcessInfo info{};
        EXPECT_EQ(pv_process(pid, &info), 1);
        return AppProbeTarget{ProcessIdentity{pid, info.startMicros}, "Responsive test app", std::nullopt,
                              std::nullopt};
    }

    // Until the application has joined the accessibility bus and its root answers once; generous, nothing
    // here is timed.
    bool waitForConnection(pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (service->trust().trusted() && service->setMessagingTimeout(pid, 5) == AccessibilityProbe::success &&
                service->copyRole(pid) == AccessibilityProbe::success)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    test::AccessibilityBus a11y;
    test::XvfbServer xvfb;
    std::shared_ptr<AtspiAccessibility> service = std::make_shared<AtspiAccessibility>(a11y.sessionAddress());
};

TEST_F(AtspiProbe, AnAnsweringAppRepliesAndABlockedOneDoesNotReply) {
    ASSERT_TRUE(a11y.setEnabled(true));
    test::AccessibleTestApp app(a11y, xvfb.display());
    ASSERT_TRUE(waitForConnection(app.pid())) << "the test app never joined the accessibility bus";
    const auto target = targetOf(app.pid());

    // A loaded machine may miss 250 ms now and then: the answer must come within a few tries.
    std::optional<AppResponseProbe> replied;
    for (int attempt = 0; attempt < 10 && !replied; ++attempt) {
        const auto p = probe(target);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->status == ProbeStatus::replied || p->status == ProbeStatus::didNotReply) << static_cast<int>(p->status);
        if (p->status == ProbeStatus::replied) replied = p;
    }
    ASSERT_TRUE(replied);
    ASSERT_TRUE(replied->milliseconds);
    EXPECT_GE(*replied->milliseconds, 0);
    EXPECT_EQ(replied->app, "Responsive test app");
    EXPECT_EQ(replied->timeoutMilliseconds, 250);

    // Held for far longer than the timeout: no loaded machine turns that into an answer.
    ASSERT_TRUE(app.block(20000));
    const auto hung = probe(target);
    ASSERT_TRUE(hung);
    EXPECT_EQ(hung->status, ProbeStatus::didNotReply);
    EXPECT_FALSE(hung->milliseconds);
}

TEST_F(AtspiProbe, AccessibilityOffIsMissingPermissionWithoutTouchingTheTarget) {
    ASSERT_TRUE(a11y.setEnabled(false));
    int presenceChecks = 0;
    const auto p = probe(targetOf(::getpid()), [&](const ProcessIdentity& id) {
        ++presenceChecks;
        return ProcessPresence::inspect(id);
    });
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, ProbeStatus::permissionMissing);
    EXPECT_EQ(presenceChecks, 0);
    // An answer: "off", nothing to explain.
    EXPECT_EQ(service->trust(), (AccessibilityTrust{AccessibilityTrust::State::off, {}}));

    // Switched on, the same service trusts the program at its next question.
    ASSERT_TRUE(a11y.setEnabled(true));
    EXPECT_TRUE(service->trust().trusted());
}

TEST_F(AtspiProbe, NoLauncherOnTheSessionBusIsNotTrusted) {
    test::PrivateBus bare;
    ASSERT_FALSE(bare.address().empty());
    AtspiAccessibility elsewhere(bare.address());
    EXPECT_EQ(elsewhere.trust().state, AccessibilityTrust::State::off);
    AtspiAccessibility nowhere("unix:path=/nonexistent/bus");
    EXPECT_EQ(nowhere.trust(), (AccessibilityTrust{AccessibilityTrust::State::unavailable,
                                                   "the session bus did not answer"}));
}

TEST_F(AtspiProbe, AProcessWithoutAConnectionIsUnsupported) {
    ASSERT_TRUE(a11y.setEnabled(true));
    const auto p = probe(targetOf(::getpid()));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, ProbeStatus::unsupported);
}

TEST_F(AtspiProbe, TheTargetQuittingBetweenTheTwoPresenceChecksIsTargetChanged) {
    ASSERT_TRUE(a11y.setEnabled(true));
    test::AccessibleTestApp app(a11y, xvfb.display());
    ASSERT_TRUE(waitForConnection(app.pid()));
    const auto target = targetOf(app.pid());
    int checks = 0;
    const auto p = probe(target, [&](const ProcessIdentity& id) {
        const auto answer = ProcessPresence::inspect(id);
        // Observed at the first check, then gone: whatever the question got, it no longer speaks for the app.
        if (++checks == 1) app.kill();
        return answer;
    });
    ASSERT_TRUE(p);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(p->status, ProbeStatus::targetChanged);
}

TEST_F(AtspiProbe, AccessibilitySwitchedOffDuringTheQuestionIsMissingPermission) {
    ASSERT_TRUE(a11y.setEnabled(true));
    test::AccessibleTestApp app(a11y, xvfb.display());
    ASSERT_TRUE(waitForConnection(app.pid()));
    // The app is held, so it cannot react to the switch; the question then goes unanswered.
    ASSERT_TRUE(app.block(20000));
    int checks = 0;
    const auto p = probe(targetOf(app.pid()), [&](const ProcessIdentity& id) {
        if (++checks == 1) {
            EXPECT_TRUE(a11y.setEnabled(false));
        }
        return ProcessPresence::inspect(id);
    });
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, ProbeStatus::permissionMissing);
}

TEST_F(AtspiProbe, ConnectionsComingAndGoingAreFollowed) {
    ASSERT_TRUE(a11y.setEnabled(true));
    ASSERT_TRUE(service->trust().trusted()); // the name map is built before the app comes
    pid_t first = 0;
    {
        test::AccessibleTestApp app(a11y, xvfb.display());
        first = app.pid();
        ASSERT_TRUE(waitForConnection(first));
    }
    // The app is gone: its connection leaves the map once the bus says so.
    const auto gone = [&] {
        service->setMessagingTimeout(first, 0.25);
        return service->copyRole(first) == AtspiAccessibility::noElement;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(gone());
    test::AccessibleTestApp second(a11y, xvfb.display());
    EXPECT_TRUE(waitForConnection(second.pid()));
}

using Trust = AccessibilityTrust::State;

TEST_F(AtspiProbe, AHungLauncherIsUnavailableNotOffAndItsProbesAreNotTheApps) {
    ASSERT_TRUE(a11y.setEnabled(true));
    ASSERT_TRUE(service->trust().trusted());
    {
        test::Stopped launcher(a11y.launcherPid());
        const AccessibilityTrust silent{Trust::unavailable, "its launcher (org.a11y.Bus) did not answer"};
        // Both a service that knew the bus and one asking for the first time: neither waits longer than the
        // trust question's deadline, and neither calls silence "off".
        EXPECT_EQ(service->trust(), silent);
        AtspiAccessibility fresh(a11y.sessionAddress());
        EXPECT_EQ(fresh.trust(), silent);
        const auto p = probe(targetOf(::getpid()));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->status, ProbeStatus::unsupported);
        EXPECT_TRUE(p->serviceSilent);
    }
    EXPECT_TRUE(service->trust().trusted());
}

TEST_F(AtspiProbe, AHungAccessibilityBusIsTheServicesSilenceNotTheApps) {
    ASSERT_TRUE(a11y.setEnabled(true));
    test::AccessibleTestApp app(a11y, xvfb.display());
    ASSERT_TRUE(waitForConnection(app.pid()));
    const auto target = targetOf(app.pid());
    test::Stopped daemon(a11y.busDaemonPid());
    // The question goes unanswered and so does the bus daemon's ping: the app is not blamed.
    const auto p = probe(target);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, ProbeStatus::unsupported);
    EXPECT_TRUE(p->serviceSilent);
    // A connection made now is stuck before its hello: given up at the deadline, not after sd-bus's 90 s.
    AtspiAccessibility fresh(a11y.sessionAddress());
    EXPECT_EQ(fresh.trust(), (AccessibilityTrust{Trust::unavailable, "its bus did not answer"}));
}

TEST_F(AtspiProbe, PastTheCapTheTargetIsStillFoundAndTheLimitIsSaid) {
    ASSERT_TRUE(a11y.setEnabled(true));
    // One connection remembered: the bus's own connections already fill it before the app comes.
    service = std::make_shared<AtspiAccessibility>(a11y.sessionAddress(), 1);
    ASSERT_TRUE(service->trust().trusted());
    test::AccessibleTestApp app(a11y, xvfb.display());
    ASSERT_TRUE(waitForConnection(app.pid()));
    const auto trust = service->trust();
    EXPECT_TRUE(trust.trusted());
    EXPECT_EQ(trust.reason, "its bus holds more than 1 connections; an app's connection past them is looked up "
                            "only when that app is probed");
}

// A stand-in for the launcher, owning its name on a bus of its own: it says accessibility is on and hands out
// whatever address the test chose, as any peer owning that name could.
class FakeLauncher {
public:
    FakeLauncher(const std::string& busAddress, std::string address) : address_(std::move(address)) {
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, busAddress.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
            sd_bus_add_object(bus_, nullptr, AtspiAccessibility::launcherPath, &FakeLauncher::answer, this) < 0 ||
            sd_bus_request_name(bus_, AtspiAccessibility::launcherName, 0) < 0)
            return;
        serving_ = true;
        thread_ = std::thread([this] {
            while (!stop_)
                if (sd_bus_process(bus_, nullptr) == 0) sd_bus_wait(bus_, 20'000);
        });
    }
    ~FakeLauncher() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool serving() const { return serving_; }

private:
    static int answer(sd_bus_message* m, void* self, sd_bus_error*) {
        if (sd_bus_message_is_method_call(m, AtspiAccessibility::launcherInterface, "GetAddress"))
            return sd_bus_reply_method_return(m, "s", static_cast<FakeLauncher*>(self)->address_.c_str());
        if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get"))
            return sd_bus_reply_method_return(m, "v", "b", 1);
        return 0;
    }

    std::string address_;
    sd_bus* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    bool serving_ = false;
    std::thread thread_;
};

TEST(AtspiAddress, OnlyALocalSocketOfThisUserIsDialled) {
    test::TempFolder folder("pv-a11y-address");
    const auto marker = folder.path() / "ran";
    const auto plainFile = folder.path() / "file";
    std::ofstream(plainFile) << "not a socket";
    test::PrivateBus other; // a real bus daemon of this user's, standing in for the accessibility bus
    ASSERT_FALSE(other.address().empty());
    struct Case {
        std::string address;
        AccessibilityTrust trust;
    };
    const std::vector<Case> cases{
        {"unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20" + marker.string(),
         {Trust::unavailable, "its bus address is not a local socket (unixexec:)"}},
        {"tcp:host=127.0.0.1,port=9", {Trust::unavailable, "its bus address is not a local socket (tcp:)"}},
        {"x-machine-unix:machine=.host", {Trust::unavailable, "its bus address is not a local socket (x-machine-unix:)"}},
        {other.address() + ";unixexec:path=/bin/sh", {Trust::unavailable, "its bus address names more than one bus"}},
        {"unix:path=" + plainFile.string(), {Trust::unavailable, "its bus socket does not exist"}},
        {"unix:abstract=pv-nobody-listens-here", {Trust::unavailable, "its bus cannot be reached"}},
        {other.address(), {Trust::trusted, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        test::PrivateBus session;
        FakeLauncher launcher(session.address(), c.address);
        ASSERT_TRUE(launcher.serving());
        AtspiAccessibility service(session.address());
        EXPECT_EQ(service.trust(), c.trust);
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a peer's command ran";
}

} // namespace
} // namespace pv
