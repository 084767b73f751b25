#include "live/app_response_reader.hpp"

#include "variable_clock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pv {
namespace {

using Status = AppResponseProbe::Status;

struct FakeAccessibility : AccessibilityProbe {
    bool isTrusted = true;
    int timeoutResult = success;
    int roleResult = success;
    double roleSeconds = 0.012;
    double* uptime = nullptr;
    std::vector<std::string> calls;

    bool trusted() override { return isTrusted; }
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
    AppResponseReader reader() {
        accessibility->uptime = &uptime;
        return AppResponseReader({.accessibility = accessibility,
                                  .presence = [this](const ProcessIdentity&) {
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

TEST_F(Reader, OneAttemptPerFiveSecondsOfUptimeWhateverTheOutcome) {
    auto r = reader();
    EXPECT_TRUE(r.sample(target, false)); // a disabled record uses the slot too
    uptime += 3;
    EXPECT_FALSE(r.sample(target, true));
    uptime += 2;
    EXPECT_TRUE(r.sample(target, true));
}

struct Case {
    std::string name;
    bool enabled;
    bool trusted;
    bool withTarget;
    std::vector<ProcessPresence> presence;
    int timeoutResult;
    int roleResult;
    Status status;
    std::optional<double> milliseconds;
    bool touchesTarget;
};

TEST_F(Reader, StatusTable) {
    const auto observed = ProcessPresence(ProcessPresence::observed);
    const auto gone = ProcessPresence(ProcessPresence::gone);
    const auto unknown = ProcessPresence(ProcessPresence::unknown);
    const std::vector<Case> cases{
        {"disabled", false, true, true, {}, 0, 0, Status::disabled, {}, false},
        {"untrusted", true, false, true, {}, 0, 0, Status::permissionMissing, {}, false},
        {"no target", true, true, false, {}, 0, 0, Status::targetChanged, {}, false},
        {"target gone", true, true, true, {gone}, 0, 0, Status::targetChanged, {}, false},
        {"target unreadable", true, true, true, {unknown}, 0, 0, Status::targetChanged, {}, false},
        {"timeout not settable", true, true, true, {}, -25200, 0, Status::unsupported, {}, true},
        {"replied", true, true, true, {}, 0, 0, Status::replied, 12.0, true},
        {"quit while asked", true, true, true, {observed, gone}, 0, 0, Status::targetChanged, {}, true},
        {"api disabled", true, true, true, {}, 0, -25211, Status::permissionMissing, {}, true},
        {"hangs", true, true, true, {}, 0, -25204, Status::didNotReply, {}, true},
        {"other error", true, true, true, {}, 0, -25205, Status::unsupported, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accessibility = std::make_shared<FakeAccessibility>();
        accessibility->isTrusted = c.trusted;
        accessibility->timeoutResult = c.timeoutResult;
        accessibility->roleResult = c.roleResult;
        presence = c.presence;
        auto r = reader();
        const auto probe = r.sample(c.withTarget ? std::optional(target) : std::nullopt, c.enabled);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->status, c.status);
        EXPECT_EQ(probe->date, Date{7e8});
        EXPECT_EQ(probe->timeoutMilliseconds, 250);
        if (c.milliseconds) {
            ASSERT_TRUE(probe->milliseconds);
            EXPECT_NEAR(*probe->milliseconds, *c.milliseconds, 1e-6);
        } else {
            EXPECT_FALSE(probe->milliseconds);
        }
        EXPECT_EQ(!accessibility->calls.empty(), c.touchesTarget);
        if (c.touchesTarget) {
            EXPECT_EQ(accessibility->calls.front(), "timeout 4242 0.250000");
        }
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
    // The test's session bus (if any) runs no accessibility bus launcher, and asking never starts one.
    double uptime = 50;
    auto sources = AppResponseReader::systemSources();
    sources.clock = std::make_shared<test::VariableClock>(nullptr, &uptime);
    AppResponseReader reader(sources);
    EXPECT_FALSE(reader.lastTrust());
    const AppProbeTarget self{ProcessIdentity{::getpid(), 1}, "Self", std::nullopt, std::nullopt};
    EXPECT_EQ(reader.sample(self, true)->status, Status::permissionMissing);
    EXPECT_EQ(reader.lastTrust(), false);
    uptime += 5;
    EXPECT_EQ(reader.sample(self, false)->status, Status::disabled);
    uptime += 1;
    EXPECT_FALSE(reader.sample(self, true));
    EXPECT_FALSE(reader.refreshTrust());
}

} // namespace
} // namespace pv
