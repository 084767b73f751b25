/*
 * Checks the app-response reader twice: against a scripted accessibility service and a hand-moved
 * clock, and against the real Linux sources on a private session bus. In the fixture tests the
 * service, the presence answers and the clock share the fixture's state, so a test sets these up,
 * builds a reader and calls sample(). The results cover the five-second cadence, the status chosen
 * for each way a probe can end, and an attempt that is off while another is still waiting. Time
 * moves only when a test or the fake adds to the uptime, so no test sleeps.
 */
#include "live/app_response_reader.hpp"

#include "private_bus.hpp"
#include "variable_clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

namespace pv {
namespace {

using Status = AppResponseProbe::Status;

// Answers from preset fields and logs what the reader asked of a process. trust() is not logged,
// so an empty log means the target itself was left alone.
struct FakeAccessibility : AccessibilityProbe {
    AccessibilityTrust::State trustState = AccessibilityTrust::State::trusted;
    int timeoutResult = success;
    int roleResult = success;
    // How long a role question appears to take: copyRole adds it to the shared uptime, so 100
    // becomes 100.012 and the reader measures 12 ms.
    double roleSeconds = 0.012;
    // Borrowed from the fixture and null until reader() sets it; copyRole dereferences it without
    // a check.
    double* uptime = nullptr;
    std::vector<std::string> calls;

    AccessibilityTrust trust() override { return {trustState, {}}; }
    int setMessagingTimeout(std::int32_t pid, double seconds) override {
        calls.push_back("timeout " + std::to_string(pid) + " " + std::to_string(seconds));
        return timeoutResult;
    }
    int copyRole(std::int32_t pid) override {
        calls.push_back("role " + std::to_string(pid));
        *uptime += roleSeconds;
        return roleResult;
    }
};

class Reader : public ::testing::Test {
protected:
    // Reads the accessibility member when called, so a test must install its own fake first. The
    // reader gets a callback and a clock that point into the fixture, so it must not outlive it.
    AppResponseReader reader() {
        accessibility->uptime = &uptime;
        return AppResponseReader({.accessibility = accessibility,
                                  .presence = [this](const ProcessIdentity&) {
                                      // The front answer is copied before it is erased, so each
                                      // check uses up one entry and the next check sees the
                                      // following one.
                                      const auto answer = presence.empty() ? ProcessPresence(ProcessPresence::observed)
                                                                           : presence.front();
                                      if (!presence.empty()) presence.erase(presence.begin());
                                      return answer;
                                  },
                                  .clock = std::make_shared<test::VariableClock>(&date, &uptime)});
    }

    std::shared_ptr<FakeAccessibility> accessibility = std::make_shared<FakeAccessibility>();
    std::vector<ProcessPresence> presence; // answers in order, then observed
    double uptime = 100;
    const Date date{7e8};
    const AppProbeTarget target{ProcessIdentity{4242, 99}, "Editor", "org.example.Editor", "2.1"};
};

// Booked at uptime 100, refused at 103, accepted at 105: exactly five seconds is enough. The
// refusal at 103 books nothing, or 105 would be refused as well.
TEST_F(Reader, OneAttemptPerFiveSecondsOfUptimeWhateverTheOutcome) {
    auto r = reader();
    EXPECT_TRUE(r.sample(target, false)); // a disabled record uses the slot too
    uptime += 3;
    EXPECT_FALSE(r.sample(target, true));
    uptime += 2;
    EXPECT_TRUE(r.sample(target, true));
}

using Trust = AccessibilityTrust::State;

struct Case {
    std::string name;
    bool enabled;
    Trust trust;
    bool withTarget;
    std::vector<ProcessPresence> presence;
    int timeoutResult;
    int roleResult;
    Status status;
    // Set only for a reply; every other outcome must leave the time empty rather than zero.
    std::optional<double> milliseconds;
    bool touchesTarget;
    // Not the application's doing: the accessibility service did not answer.
    bool serviceSilent = false;
};

TEST_F(Reader, StatusTable) {
    const auto observed = ProcessPresence(ProcessPresence::observed);
    const auto gone = ProcessPresence(ProcessPresence::gone);
    const auto unknown = ProcessPresence(ProcessPresence::unknown);
    // Rows run from the earliest way to stop to the latest. An empty presence list means both
    // checks see the target. In "quit while asked" the role question succeeds, yet the second
    // check's gone turns the result into targetChanged.
    const std::vector<Case> cases{
        {"disabled", false, Trust::trusted, true, {}, 0, 0, Status::disabled, {}, false},
        {"accessibility off", true, Trust::off, true, {}, 0, 0, Status::permissionMissing, {}, false},
        {"service silent", true, Trust::unavailable, true, {}, 0, 0, Status::unsupported, {}, false, true},
        {"no target", true, Trust::trusted, false, {}, 0, 0, Status::targetChanged, {}, false},
        {"target gone", true, Trust::trusted, true, {gone}, 0, 0, Status::targetChanged, {}, false},
        {"target unreadable", true, Trust::trusted, true, {unknown}, 0, 0, Status::targetChanged, {}, false},
        {"timeout not settable", true, Trust::trusted, true, {}, -25200, 0, Status::unsupported, {}, true},
        {"bus silent while looking up", true, Trust::trusted, true, {}, -25299, 0, Status::unsupported, {}, true,
         true},
        {"replied", true, Trust::trusted, true, {}, 0, 0, Status::replied, 12.0, true},
        {"quit while asked", true, Trust::trusted, true, {observed, gone}, 0, 0, Status::targetChanged, {}, true},
        {"api disabled", true, Trust::trusted, true, {}, 0, -25211, Status::permissionMissing, {}, true},
        {"hangs", true, Trust::trusted, true, {}, 0, -25204, Status::didNotReply, {}, true},
        {"bus silent while asked", true, Trust::trusted, true, {}, 0, -25299, Status::unsupported, {}, true, true},
        {"other error", true, Trust::trusted, true, {}, 0, -25205, Status::unsupported, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake and a new reader for each row: the call log starts empty, and the previous
        // row's booking cannot refuse this sample, since the uptime hardly moves between rows.
        accessibility = std::make_shared<FakeAccessibility>();
        accessibility->trustState = c.trust;
        accessibility->timeoutResult = c.timeoutResult;
        accessibility->roleResult = c.roleResult;
        presence = c.presence;
        auto r = reader();
        const auto probe = r.sample(c.withTarget ? std::optional(target) : std::nullopt, c.enabled);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->status, c.status);
        EXPECT_EQ(probe->serviceSilent, c.serviceSilent);
        EXPECT_EQ(probe->date, Date{7e8});
        EXPECT_EQ(probe->timeoutMilliseconds, 250);
        if (c.milliseconds) {
            ASSERT_TRUE(probe->milliseconds);
            // The time is a difference of two uptimes near 100, so it is 12 only up to
            // floating-point rounding.
            EXPECT_NEAR(*probe->milliseconds, *c.milliseconds, 1e-6);
        } else {
            EXPECT_FALSE(probe->milliseconds);
        }
        EXPECT_EQ(!accessibility->calls.empty(), c.touchesTarget);
        if (c.touchesTarget) {
            // The timeout has to be set before the role is asked, or the question would not be
            // bound by it. std::to_string prints six decimals, hence 0.250000 for 250 ms.
            EXPECT_EQ(accessibility->calls.front(), "timeout 4242 0.250000");
        }
        // The app's details are filled in whatever the status; without a target a placeholder name
        // stands in and the optional fields stay empty.
        if (c.withTarget) {
            EXPECT_EQ(probe->app, "Editor");
            EXPECT_EQ(probe->bundleID, "org.example.Editor");
            EXPECT_EQ(probe->version, "2.1");
        } else {
            EXPECT_EQ(probe->app, "Last-used app");
            EXPECT_FALSE(probe->bundleID);
            EXPECT_FALSE(probe->version);
        }
    }
}

TEST(AppResponseReaderOnLinux, WithoutAnAccessibilityBusEnabledIsMissingPermissionAndDisabledIsDisabled) {
    // A session bus that runs no accessibility bus launcher has said "off", and asking never starts one.
    test::PrivateBus session;
    ASSERT_FALSE(session.address().empty());
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string kept = before ? before : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    // Puts the variable back on every way out, including a failed ASSERT. It refers to kept, which
    // is declared earlier and so outlives it, and had tells a variable that was unset from one
    // that was empty.
    struct Restore {
        const std::string& kept;
        bool had;
        ~Restore() { had ? ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1) : ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    } restore{kept, before != nullptr};
    double uptime = 50;
    auto sources = AppResponseReader::systemSources();
    sources.clock = std::make_shared<test::VariableClock>(nullptr, &uptime);
    AppResponseReader reader(sources);
    // Empty until a sample has asked the trust question, which is different from an answer of
    // "off".
    EXPECT_FALSE(reader.lastTrust());
    const AppProbeTarget self{ProcessIdentity{::getpid(), 1}, "Self", std::nullopt, std::nullopt};
    EXPECT_EQ(reader.sample(self, true)->status, Status::permissionMissing);
    EXPECT_EQ(reader.lastTrust(), (AccessibilityTrust{Trust::off, {}}));
    // The disabled attempt at 55 is accepted and books the slot, so the enabled one at 56 is
    // refused. refreshTrust() still answers at 56: the cadence does not hold it back.
    uptime += 5;
    EXPECT_EQ(reader.sample(self, false)->status, Status::disabled);
    uptime += 1;
    EXPECT_FALSE(reader.sample(self, true));
    EXPECT_EQ(reader.refreshTrust().state, Trust::off);
}

TEST_F(Reader, AnAttemptThatIsOffNeverWaitsForOneInProgress) {
    // The trust question of an enabled attempt is held on another thread; an attempt that is off meanwhile
    // only books the cadence.
    struct Held : FakeAccessibility {
        // One-shot handshake: asked tells the test that trust() was entered, release lets it
        // return. A second call to trust() would throw, as a promise can be set only once.
        std::promise<void> asked, release;
        AccessibilityTrust trust() override {
            asked.set_value();
            release.get_future().wait();
            return {Trust::trusted, {}};
        }
    };
    auto held = std::make_shared<Held>();
    accessibility = held;
    auto r = reader();
    // std::launch::async is needed: a deferred task would not start before get(), and the wait on
    // asked would never end.
    auto enabled = std::async(std::launch::async, [&] { return r.sample(std::nullopt, true); });
    // From here the other thread is parked inside trust(), so the plain double uptime can be
    // changed without both threads using it at once.
    held->asked.get_future().wait();
    // Moves past the slot the held attempt booked at 100; without it the second sample would be
    // refused instead of reporting disabled.
    uptime += 5;
    const auto off = r.sample(target, false);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->status, Status::disabled);
    held->release.set_value();
    // The held attempt goes on as trusted, but it was given no target, hence targetChanged.
    EXPECT_EQ(enabled.get()->status, Status::targetChanged);
}

} // namespace
} // namespace pv
