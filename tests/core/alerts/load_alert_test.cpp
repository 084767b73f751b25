/*
 * Checks the plain values behind an alert: the texts of its kinds, its duration and optional
 * detail, and the default policy. An alert needs a contributor, which is obtained by grouping a
 * one-process snapshot.
 */
#include "alerts/load_alert.hpp"

#include "alert_fixtures.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::Proc;

TEST(LoadAlertKind, RawTextsAreExactAndOrdered) {
    // Matching is exact: a different letter case, a trailing space or an empty text gives no kind.
    const struct {
        const char* text;
        std::optional<LoadAlert::Kind> kind;
    } cases[] = {
        {"cpu", LoadAlert::Kind::cpu},
        {"memory", LoadAlert::Kind::memory},
        {"processCPU", LoadAlert::Kind::processCPU},
        {"largeMemory", LoadAlert::Kind::largeMemory},
        {"memoryGrowth", LoadAlert::Kind::memoryGrowth},
        {"thermal", LoadAlert::Kind::thermal},
        {"fans", LoadAlert::Kind::fans},
        {"ProcessCPU", std::nullopt},
        {"processcpu", std::nullopt},
        {"CPU", std::nullopt},
        {"", std::nullopt},
        {"fans ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(enumFromText<LoadAlert::Kind>(c.text), c.kind) << c.text;
        // Texts that name no kind have nothing to convert back.
        if (c.kind) {
            EXPECT_EQ(enumText(*c.kind), c.text);
        }
    }
    const auto all = enumCases<LoadAlert::Kind>();
    // Stops here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all.front(), LoadAlert::Kind::cpu);
    EXPECT_EQ(all[2], LoadAlert::Kind::processCPU);
    EXPECT_EQ(all.back(), LoadAlert::Kind::fans);

    EXPECT_EQ(enumFromText<LoadContributor::Kind>("agent"), LoadContributor::Kind::agent);
    EXPECT_EQ(enumFromText<LoadContributor::Kind>("App"), std::nullopt);
}

TEST(LoadAlert, DurationAndDetail) {
    const auto contributors = LoadContributors::group(test::build({Proc{.pid = 10}}));
    // The two dates are the start and the time of the alert: 190.5 - 100 = 90.5 s.
    LoadAlert alert(LoadAlert::Kind::cpu, Date{100}, Date{190.5}, 6.5, 8, MemoryPressureLevel::normal,
                    contributors.front());
    EXPECT_DOUBLE_EQ(alert.duration(), 90.5);
    // Detail is absent until it is set.
    EXPECT_FALSE(alert.detail());
    alert.setDetail("evidence");
    EXPECT_EQ(alert.detail(), "evidence");
    EXPECT_EQ(alert.contributor()->owner().id().pid, 10);
}

TEST(LoadAlertPolicy, StartsWithTheWatchdogValues) {
    const LoadAlertPolicy policy;
    EXPECT_EQ(policy, (LoadAlertPolicy{0.8, 90, 60, 900, 0.3, 65}));
    // Changing a single field must be enough to make two policies unequal.
    LoadAlertPolicy changed = policy;
    changed.maximumGap = 66;
    EXPECT_NE(changed, policy);
}

} // namespace
} // namespace pv
