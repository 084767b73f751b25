#include "audits/installed_app_code_evidence.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pv {
namespace {

using Evidence = InstalledAppCodeEvidence;
using Dictionary = PropertyList::Dictionary;

// A signature service that answers from a script and counts what it is asked.
struct ScriptedService : CodeSignatureService {
    bool hasCode = true;
    bool valid = true;
    std::optional<PropertyList> information;
    std::vector<std::string> asked;

    struct Code : StaticCode {
        ScriptedService& service;
        explicit Code(ScriptedService& s) : service(s) {}
        bool isValid() override { return service.valid; }
        std::optional<PropertyList> signingInformation() override { return service.information; }
    };

    std::unique_ptr<RunningCode> guest(std::int32_t) override { return nullptr; }
    std::unique_ptr<StaticCode> staticCode(std::string_view path) override {
        asked.emplace_back(path);
        return hasCode ? std::make_unique<Code>(*this) : nullptr;
    }
};

TEST(InstalledAppCodeEvidence, BadPathsAreUnavailableWithoutAskingTheService) {
    ScriptedService service;
    service.information = PropertyList(Dictionary{});
    const ManualClock clock(Date::fromReference(50));
    for (const char* path : {"Applications/A.app", "/Applications/A", "/Applications/../A.app", "/a/..", ""}) {
        SCOPED_TRACE(path);
        const auto evidence = Evidence::inspect(path, service, clock);
        EXPECT_EQ(evidence.status, Evidence::Status::unavailable);
        EXPECT_EQ(evidence.checkedAt, Date::fromReference(50));
    }
    EXPECT_TRUE(service.asked.empty());
}

TEST(InstalledAppCodeEvidence, EveryServiceFailureIsUnavailable) {
    const ManualClock clock;
    const auto inspect = [&](auto setUp) {
        ScriptedService service;
        service.information = PropertyList(Dictionary{{"teamid", "TEAM"}});
        setUp(service);
        return Evidence::inspect("/Applications/A.app", service, clock);
    };
    EXPECT_EQ(inspect([](auto& s) { s.hasCode = false; }).status, Evidence::Status::unavailable);
    EXPECT_EQ(inspect([](auto& s) { s.valid = false; }).status, Evidence::Status::unavailable);
    EXPECT_EQ(inspect([](auto& s) { s.information.reset(); }).status, Evidence::Status::unavailable);
    EXPECT_EQ(inspect([](auto& s) { s.information = PropertyList("text"); }).status, Evidence::Status::unavailable);
    EXPECT_EQ(inspect([](auto&) {}).status, Evidence::Status::valid);
}

TEST(InstalledAppCodeEvidence, ReadsTeamIdentifierSandboxAndOnlyTrueEntitlements) {
    ManualClock clock(Date::fromReference(1));
    ScriptedService service;
    // Without entitlements: valid, no sandbox, no capabilities; no team.
    service.information = PropertyList(Dictionary{{"identifier", "com.example.a"}, {"teamid", 7}});
    auto evidence = Evidence::inspect("/Applications/A.app", service, clock);
    EXPECT_EQ(evidence.status, Evidence::Status::valid);
    EXPECT_EQ(evidence.identifier, "com.example.a");
    EXPECT_EQ(evidence.team, std::nullopt);
    EXPECT_EQ(evidence.sandboxed, std::nullopt);
    EXPECT_TRUE(evidence.declaredCapabilities.empty());

    Dictionary entitlements{
        {"com.apple.security.app-sandbox", false},
        {"com.apple.security.device.camera", true},
        {"com.apple.security.device.audio-input", 1},
        {"com.apple.security.personal-information.location", "true"},
        {"com.apple.security.network.server", true},
        {"com.apple.security.automation.apple-events", true},
        {"com.apple.security.network.client", false},
    };
    service.information = PropertyList(Dictionary{{"entitlements-dict", entitlements}, {"teamid", "TEAM1"}});
    evidence = Evidence::inspect("/Applications/A.app", service, clock);
    EXPECT_EQ(evidence.team, "TEAM1");
    EXPECT_EQ(evidence.sandboxed, false);
    EXPECT_EQ(evidence.declaredCapabilities, (std::vector<std::string>{"Automation entitlement", "Camera entitlement",
                                                                       "Incoming network entitlement"}));
    EXPECT_EQ(service.asked.back(), "/Applications/A.app");
}

TEST(InstalledAppCodeEvidence, ThisSystemHasNoSignaturesToCheck) {
    EXPECT_EQ(InstalledAppCodeEvidenceReader().inspect("/Applications/Safari.app").status,
              Evidence::Status::unavailable);
}

} // namespace
} // namespace pv
