/*
 * Checks how a WatchdogPolicy is written as a JSON document, read back and turned into usable
 * limits. Reading gives either a whole policy or nothing: one broken member refuses the document.
 * Numbers out of range are still accepted as entered, and the limit functions clamp them when they
 * are asked for a value.
 */
#include "alerts/watchdog_policy.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using Kind = LoadAlert::Kind;

TEST(WatchdogPolicy, DefaultsAndCustomLimitsRoundTrip) {
    const WatchdogPolicy defaults;
    // Kind::largeMemory is not among the defaults, so it has to be switched on, as the custom
    // policy below does.
    EXPECT_EQ(defaults.kinds, (std::set<Kind>{Kind::processCPU, Kind::memoryGrowth, Kind::thermal, Kind::fans}));
    EXPECT_EQ(defaults.processCPUPercent, 80);
    EXPECT_EQ(defaults.memoryGB, 4);
    EXPECT_EQ(defaults.growthMB, 512);
    EXPECT_EQ(defaults.fanPercent, 85);
    EXPECT_EQ(defaults.cooldown, 900);
    EXPECT_EQ(defaults.maximumGap, 65);
    // fromDocument returns an optional, so this also fails when the document is refused.
    EXPECT_EQ(WatchdogPolicy::fromDocument(defaults.document()), defaults);

    const Json written = defaults.toJson();
    EXPECT_EQ(written.size(), 12u);
    // Limits are written even when there are none, because the reader refuses a document without
    // that member.
    EXPECT_EQ(written["limits"], Json::object());

    WatchdogPolicy custom;
    custom.kinds = {Kind::largeMemory};
    custom.cooldown = 1800;
    // The numbers are the processor limit in percent, then the memory limit in GB.
    custom.limits["process:/usr/bin/cc"] = WorkloadAlertLimit{"cc", 200, 8};
    EXPECT_EQ(WatchdogPolicy::fromDocument(custom.document()), custom);
}

// Documents written by hand: the order of "kinds" and of members does not matter, repeats collapse,
// unknown members are ignored, and a whole number written with a fraction part is still that number.
TEST(WatchdogPolicy, ReadsEquivalentDocuments) {
    const std::string document = R"({"limits":{"agent:Codex":{"memoryGB":2.0,"name":"Codex session",
        "cpuPercent":150,"extra":true}},"fans":1,"maximumGap":65,"cooldown":900,"fanSeconds":120,
        "fanPercent":85,"thermalSeconds":60,"growthSeconds":300,"growthMB":512,"memoryGB":4,
        "processSeconds":180.0,"processCPUPercent":80.0,"kinds":["fans","thermal","processCPU","fans",
        "memoryGrowth"]})";
    // Starts from the defaults, so the numbers in the document above must equal them; a changed
    // default needs the same change there.
    WatchdogPolicy expected;
    expected.limits["agent:Codex"] = WorkloadAlertLimit{"Codex session", 150, 2};
    EXPECT_EQ(WatchdogPolicy::fromDocument(document), expected);

    // An empty list of kinds is valid, unlike a missing one, and so are zeros and a negative
    // cooldown.
    const auto none = WatchdogPolicy::fromDocument(R"({"kinds":[],"processCPUPercent":0,"processSeconds":1,
        "memoryGB":0,"growthMB":0,"growthSeconds":1,"thermalSeconds":1,"fanPercent":0,"fanSeconds":1,
        "cooldown":-5,"maximumGap":1,"limits":{}})");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->kinds.empty());
    EXPECT_EQ(none->memoryGB, 0); // kept as entered; clamped only where used
}

TEST(WatchdogPolicy, RefusesBrokenDocumentsWhole) {
    const std::string good = WatchdogPolicy().document();
    // Parses the good document anew on each call, so a case carries its own change only and its
    // refusal can have no other cause.
    const auto with = [&](const std::string& member, const Json& value) {
        Json document = Json::parse(good);
        document[member] = value;
        return document.dump();
    };
    const auto without = [&](const std::string& member) {
        Json document = Json::parse(good);
        document.erase(member);
        return document.dump();
    };
    const std::string limitWithoutMemory =
        with("limits", Json::parse(R"({"app:/opt/A.app":{"name":"A","cpuPercent":100}})"));
    // Only the 100.5 is wrong here; the name and the memory limit are complete.
    const std::string fractionalLimit =
        with("limits", Json::parse(R"({"app:/opt/A.app":{"name":"A","cpuPercent":100.5,"memoryGB":2}})"));
    // The fractional cases are the counterpart of the 80.0 read above: a fraction part is refused
    // only when it is not zero.
    const struct {
        const char* why;
        std::string document;
    } cases[] = {
        {"fractional integer member", with("processCPUPercent", 80.5)},
        {"fractional fan percent", with("fanPercent", 84.9)},
        {"integer member as text", with("memoryGB", "4")},
        {"number member as text", with("cooldown", "900")},
        {"unknown kind", with("kinds", Json::parse(R"(["processCPU","gpu"])"))},
        {"kind in other letter case", with("kinds", Json::parse(R"(["ProcessCPU"])"))},
        {"kinds not a list", with("kinds", "processCPU")},
        {"null member", with("growthMB", nullptr)},
        {"missing kinds", without("kinds")},
        {"missing maximum gap", without("maximumGap")},
        {"missing limits", without("limits")},
        {"limits not an object", with("limits", Json::array())},
        {"limit without memory", limitWithoutMemory},
        {"fractional limit", fractionalLimit},
        {"not an object", "[1,2]"},
        {"not JSON", "{\"kinds\":"},
        {"empty", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WatchdogPolicy::fromDocument(c.document), std::nullopt) << c.why;
}

// Percent become cores by dividing by 100, so 250 gives 2.5, with a floor of 0.01 cores. Memory is
// held between 1 and 1024 GiB, growth between 1 and 65536 MiB.
TEST(WatchdogPolicy, LimitsAreClampedWhereUsed) {
    EXPECT_DOUBLE_EQ(WatchdogPolicy::cpuLimitCores(0), 0.01);
    EXPECT_DOUBLE_EQ(WatchdogPolicy::cpuLimitCores(-40), 0.01);
    EXPECT_DOUBLE_EQ(WatchdogPolicy::cpuLimitCores(250), 2.5);
    EXPECT_EQ(WatchdogPolicy::memoryLimitBytes(0), uint64_t{1} << 30);
    // The operand is made 64 bits wide before the shift, as 1024 << 30 is 2^40 and does not fit in
    // a 32-bit int.
    EXPECT_EQ(WatchdogPolicy::memoryLimitBytes(5000), uint64_t{1024} << 30);
    EXPECT_EQ(WatchdogPolicy::memoryLimitBytes(8), uint64_t{8} << 30);
    WatchdogPolicy policy;
    policy.growthMB = 0;
    EXPECT_EQ(policy.growthLimitBytes(), uint64_t{1} << 20);
    policy.growthMB = 100000;
    EXPECT_EQ(policy.growthLimitBytes(), uint64_t{65536} << 20);
}

} // namespace
} // namespace pv
