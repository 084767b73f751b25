// The app-response probe on a real accessibility bus: at-spi2-core's launcher on a private session bus and a
// Qt application with accessibility on, asked through the reader the program builds.

#include "live/app_response_reader.hpp"
#include "live/atspi_accessibility.hpp"

#include "accessibility_bus.hpp"

#include "pv_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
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
            if (service->trusted() && service->setMessagingTimeout(pid, 5) == AccessibilityProbe::success &&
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
    EXPECT_FALSE(service->trusted());

    // Switched on, the same service trusts the program at its next question.
    ASSERT_TRUE(a11y.setEnabled(true));
    EXPECT_TRUE(service->trusted());
}

TEST_F(AtspiProbe, NoLauncherOnTheSessionBusIsNotTrusted) {
    test::PrivateBus bare;
    ASSERT_FALSE(bare.address().empty());
    AtspiAccessibility elsewhere(bare.address());
    EXPECT_FALSE(elsewhere.trusted());
    AtspiAccessibility nowhere("unix:path=/nonexistent/bus");
    EXPECT_FALSE(nowhere.trusted());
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
    ASSERT_TRUE(service->trusted()); // the name map is built before the app comes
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

} // namespace
} // namespace pv
