// The memory-pressure level from pressure stall information.

#include "sampling/memory_pressure_reader.hpp"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

using namespace pv;

namespace {

// Checks how pressure text becomes a level, first on literal text through level(), then through
// read() on a crafted tree and on the running machine. psi() builds a two-line report in which
// only the two avg10 figures vary, so a verdict can depend on nothing else. Levels are mostly
// compared through enumText, which pins the wording along with the thresholds.
std::string psi(const std::string& some, const std::string& full) {
    return "some avg10=" + some + " avg60=0.00 avg300=0.00 total=12\nfull avg10=" + full +
           " avg60=0.00 avg300=0.00 total=3\n";
}

} // namespace

TEST(MemoryPressureReader, LevelsAtTheirThresholds) {
    struct Case {
        std::string text;
        std::string_view level;
    };
    // The thresholds are tried just below and exactly on them: "some" gives Warning from 10 and
    // Critical from 40, "full" gives Critical from 5. The worse verdict wins, so 1.00 with 5.00 is
    // Critical.
    const Case cases[] = {
        {psi("0.00", "0.00"), "Normal"},
        {psi("9.99", "4.99"), "Normal"},
        {psi("10.00", "0.00"), "Warning"},
        {psi("39.99", "4.99"), "Warning"},
        {psi("40.00", "0.00"), "Critical"},
        {psi("1.00", "5.00"), "Critical"},
        {"some avg10=12.50 avg60=0.00 avg300=0.00 total=12\n", "Warning"}, // no full line
        {"", "Unknown"},
        {"some avg10=abc avg60=0.00 avg300=0.00 total=1\n", "Unknown"},
        {"some avg10=-1.00 avg60=0.00 avg300=0.00 total=1\n", "Unknown"},
        {"some avg10=nan avg60=0.00 avg300=0.00 total=1\n", "Unknown"},
        {"some avg10=50.00 avg60=0.00", "Unknown"}, // cut inside the line
        {"full avg10=9.00 avg60=0.00 avg300=0.00 total=1\n", "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enumText(MemoryPressureReader::level(c.text)), c.level) << c.text;
}

TEST(MemoryPressureReader, ReadsTheFileOrSaysUnavailable) {
    test::CraftedTree tree;
    EXPECT_EQ(MemoryPressureReader::read(tree.root()), MemoryPressureLevel::unavailable);
    tree.write("pressure/memory", psi("11.00", "0.00"));
    EXPECT_EQ(MemoryPressureReader::read(tree.root()), MemoryPressureLevel::warning);
    // An entry that cannot be read must give the same answer as a missing one.
    tree.remove("pressure/memory");
    tree.unreadable("pressure/memory");
    EXPECT_EQ(MemoryPressureReader::read(tree.root()), MemoryPressureLevel::unavailable);
}

TEST(MemoryPressureReader, ThisMachineGivesOneOfTheTexts) {
    const std::string_view level = enumText(MemoryPressureReader::read());
    // Unknown is not accepted here: a real file that can be read must also parse.
    EXPECT_TRUE(level == "Normal" || level == "Warning" || level == "Critical" || level == "Unavailable")
        << level;
}
