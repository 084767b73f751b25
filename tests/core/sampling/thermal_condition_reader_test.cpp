// The thermal condition from processor thermal zones against their trip points.

#include "sampling/thermal_condition_reader.hpp"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

using namespace pv;

namespace {

// Checks how zone temperatures and trip points become one thermal condition. zone() writes a
// zone's type, temperature and numbered trips into a crafted tree, and read() is then given the
// tree's root. An empty temperature leaves that file out. Values are in thousandths of a degree
// Celsius, as the kernel gives them in sysfs.
void zone(const test::CraftedTree& tree, int index, const std::string& type, const std::string& temp,
          const std::vector<std::pair<std::string, std::string>>& trips) {
    const std::string base = "class/thermal/thermal_zone" + std::to_string(index) + "/";
    tree.write(base + "type", type + "\n");
    if (!temp.empty()) tree.write(base + "temp", temp + "\n");
    for (std::size_t i = 0; i < trips.size(); ++i) {
        tree.write(base + "trip_point_" + std::to_string(i) + "_type", trips[i].first + "\n");
        tree.write(base + "trip_point_" + std::to_string(i) + "_temp", trips[i].second + "\n");
    }
}

// The active trip must not affect the verdict: 60000 is past its 50000 and still nominal.
const std::vector<std::pair<std::string, std::string>> laptopTrips = {
    {"active", "50000"}, {"passive", "85000"}, {"hot", "95000"}, {"critical", "105000"}};

} // namespace

TEST(ThermalConditionReader, TemperatureAgainstTrips) {
    struct Case {
        std::string type;
        std::string temp;
        ThermalCondition expected;
    };
    // Reaching a trip is enough: 84999 is nominal and 85000 is fair. Passive leads to fair, hot to
    // serious and critical to critical.
    const Case cases[] = {
        {"x86_pkg_temp", "60000", ThermalCondition::nominal},
        {"x86_pkg_temp", "84999", ThermalCondition::nominal},
        {"acpitz", "85000", ThermalCondition::fair},
        {"cpu-thermal", "95000", ThermalCondition::serious},
        {"cpu0_thermal", "105000", ThermalCondition::critical},
        {"iwlwifi_1", "120000", ThermalCondition::unavailable}, // not a processor zone
        {"x86_pkg_temp", "", ThermalCondition::unavailable},    // no temperature
        {"x86_pkg_temp", "garbage", ThermalCondition::unavailable},
    };
    for (const Case& c : cases) {
        test::CraftedTree tree;
        zone(tree, 0, c.type, c.temp, laptopTrips);
        EXPECT_EQ(ThermalConditionReader::read(tree.root()), c.expected) << c.type << " " << c.temp;
    }
}

TEST(ThermalConditionReader, WithoutUsableTripsItIsUnavailableNeverNominal) {
    test::CraftedTree none;
    EXPECT_EQ(ThermalConditionReader::read(none.root()), ThermalCondition::unavailable);

    test::CraftedTree fansOnly;
    // The zone is cooler than its only trip, but an active trip gives no measure to call it
    // nominal by.
    zone(fansOnly, 0, "acpitz", "40000", {{"active", "50000"}});
    EXPECT_EQ(ThermalConditionReader::read(fansOnly.root()), ThermalCondition::unavailable);

    test::CraftedTree disabled;
    // Trips at or below zero count as absent. Taken at face value, 40000 would be past both and
    // read as critical.
    zone(disabled, 0, "acpitz", "40000", {{"passive", "0"}, {"critical", "-273000"}});
    EXPECT_EQ(ThermalConditionReader::read(disabled.root()), ThermalCondition::unavailable);

    test::CraftedTree onlyCritical;
    // One usable trip is enough to call a cooler zone nominal.
    zone(onlyCritical, 0, "acpitz", "40000", {{"critical", "105000"}});
    EXPECT_EQ(ThermalConditionReader::read(onlyCritical.root()), ThermalCondition::nominal);
}

TEST(ThermalConditionReader, TheWorstProcessorZoneCounts) {
    test::CraftedTree tree;
    zone(tree, 0, "acpitz", "40000", laptopTrips);
    zone(tree, 1, "x86_pkg_temp", "96000", laptopTrips);
    // This zone is the hottest and past every trip, but its type is not a processor's. The answer
    // comes from zone 1, where 96000 is past hot at 95000.
    zone(tree, 2, "pch_cannonlake", "200000", laptopTrips);
    EXPECT_EQ(ThermalConditionReader::read(tree.root()), ThermalCondition::serious);
}
