/*
 * Runs DiagnosticEngine::evidenceItems on small hand-built sample lists and compares the rows it
 * returns. The rows keep a fixed order of memory, swap, thermal and disk, so item() can pick one
 * by its index from 0 to 3. Of a row's two closing flags, the first says whether the reading is
 * healthy and the second whether there was a reading at all.
 */
#include "diagnosis/diagnostic_engine.hpp"

#include "diagnosis_samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pv {
namespace {

using test::S;

std::vector<EvidenceItem> items(std::vector<SystemSample> samples) {
    return DiagnosticEngine::evidenceItems(samples);
}

EvidenceItem item(std::vector<SystemSample> samples, std::size_t index) {
    return items(std::move(samples)).at(index);
}

TEST(EvidenceItems, EmptyListGivesFourUnavailableItems) {
    EXPECT_THAT(items({}),
                ::testing::ElementsAre(
                    EvidenceItem{"memory", "Memory headroom", "Unavailable", false, false},
                    EvidenceItem{"swap", "Swap allocated · not a paging rate", "Unavailable", false, false},
                    EvidenceItem{"thermal", "Thermal state", "Unavailable", false, false},
                    EvidenceItem{"disk", "Disk free", "Unavailable", false, false}));
}

// Health is judged on the raw value and the text is rounded separately, so both sides of a limit
// can print alike. 0.149 and 0.15 both read 15%, yet just 0.15 is healthy; 20 GiB is 20 × 1024³ =
// 21474836480 bytes, and one byte less still prints 20 GiB but is unhealthy.
TEST(EvidenceItems, ThresholdsAndValues) {
    // Later samples do not replace a worse earlier one: serious stands although fair follows, and
    // 1 TiB of swap stands although 5 bytes follow. ~0ULL is 2^64 − 1; capped at 2^63 − 1 it
    // prints 8 EiB.
    const struct {
        const char* name;
        EvidenceItem actual;
        EvidenceItem expected;
    } cases[] = {
        {"only an in-range headroom counts",
         item({S(0).headroom(0.2), S(1).headroom(1.3), S(2).headroom(-0.1)}, 0),
         {"memory", "Memory headroom", "20%", true, true}},
        {"headroom 0.149",
         item({S(0).headroom(0.149)}, 0),
         {"memory", "Memory headroom", "15%", false, true}},
        {"headroom 0.15", item({S(0).headroom(0.15)}, 0), {"memory", "Memory headroom", "15%", true, true}},
        {"headroom rounds halves away from zero",
         item({S(0).headroom(0.125)}, 0),
         {"memory", "Memory headroom", "13%", false, true}},
        {"any swap is healthy",
         item({S(0).swap(1ULL << 40), S(1).swap(5)}, 1),
         {"swap", "Swap allocated · not a paging rate", "1 TiB", true, true}},
        {"swap beyond the signed range is capped",
         item({S(0).swap(~0ULL)}, 1),
         {"swap", "Swap allocated · not a paging rate", "8 EiB", true, true}},
        {"unavailable and nominal",
         item({S(0), S(1).thermal(ThermalCondition::nominal)}, 2),
         {"thermal", "Thermal state", "Nominal", true, true}},
        {"fair is still healthy",
         item({S(0).thermal(ThermalCondition::fair)}, 2),
         {"thermal", "Thermal state", "Fair", true, true}},
        {"serious",
         item({S(0).thermal(ThermalCondition::serious), S(1).thermal(ThermalCondition::fair)}, 2),
         {"thermal", "Thermal state", "Serious", false, true}},
        {"all unavailable", item({S(0), S(1)}, 2), {"thermal", "Thermal state", "Unavailable", false, false}},
        {"exactly 20 GiB free",
         item({S(0).disk(21474836480)}, 3),
         {"disk", "Disk free", "20 GiB", true, true}},
        {"one byte less",
         item({S(0).disk(21474836480), S(1).disk(21474836479)}, 3),
         {"disk", "Disk free", "20 GiB", false, true}},
        {"negative free space", item({S(0).disk(-5)}, 3), {"disk", "Disk free", "0 KiB", false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

} // namespace
} // namespace pv
