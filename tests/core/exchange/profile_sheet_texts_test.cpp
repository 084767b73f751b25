// What the imported-profile sheet shows of a profile: the heaviest stacks in a stable order, their lines,
// and the header lines.

#include "exchange/profile_sheet_texts.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

// Every stack gets the outer frame "start" and its own leaf, so the leaf alone identifies a stack
// in the expected lists.
ImportedThread thread(std::vector<std::pair<std::string, double>> stacks, std::string unit = "observations") {
    ImportedThread t;
    t.name = "worker";
    t.unit = std::move(unit);
    for (auto& [leaf, weight] : stacks)
        t.stacks.emplace_back(std::vector<std::string>{"start", leaf}, weight);
    return t;
}

// Copies the leaf names out of the pointed-to stacks, so the result stays valid after the
// temporary thread passed in is gone. back() needs a frame, which thread() provides.
std::vector<std::string> leaves(const ImportedThread& t) {
    std::vector<std::string> out;
    for (const StackObservation* stack : ProfileSheetTexts::heaviestStacks(t))
        out.push_back(stack->frames().back());
    return out;
}

// In the first row b and c tie at 9 and stay in input order, a follows with 5, and d with 2 is
// dropped. With fewer than three stacks, all are returned.
TEST(ProfileSheetTexts, TheThreeHeaviestStacksComeLargestFirstAndEqualWeightsKeepTheirOrder) {
    const struct {
        std::vector<std::pair<std::string, double>> stacks;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"a", 5}, {"b", 9}, {"c", 9}, {"d", 2}}, {"b", "c", "a"}},
        {{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}, {"a", "b", "c"}},
        {{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 4}}, {"d", "e", "c"}},
        {{{"a", 3}, {"b", 7}}, {"b", "a"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leaves(thread(c.stacks)), c.expected);
}

// Both 0.25 and 1234567.75 lie exactly halfway between two one-digit results and go to the even
// digit, giving 0.2 and 1234567.8. Seven frames lose the outermost two, without any mark for the
// cut.
TEST(ProfileSheetTexts, AStackLineHasOneFractionDigitTheUnitAndTheLastFiveFrames) {
    const StackObservation seven({"f1", "f2", "f3", "f4", "f5", "f6", "f7"}, 12);
    EXPECT_EQ(ProfileSheetTexts::stackLine(seven, "observations"),
              "12.0 observations: f3 \u2192 f4 \u2192 f5 \u2192 f6 \u2192 f7");
    const StackObservation two({"main", "wait"}, 0.25);
    EXPECT_EQ(ProfileSheetTexts::stackLine(two, "milliseconds"), "0.2 milliseconds: main \u2192 wait");
    const StackObservation five({"a", "b", "c", "d", "e"}, 1234567.75);
    EXPECT_EQ(ProfileSheetTexts::stackLine(five, "samples"),
              "1234567.8 samples: a \u2192 b \u2192 c \u2192 d \u2192 e");
}

TEST(ProfileSheetTexts, HeaderLinesAndTheMainThreadNotice) {
    ImportedProfile profile;
    profile.format = std::string(ImportedProfile::speedscopeFormat);
    // The header shows the profile's own unit text; the thread below measures in "observations",
    // which does not appear.
    profile.unit = "milliseconds, seconds";
    profile.threads = {thread({{"a", 1}})};
    EXPECT_EQ(ProfileSheetTexts::formatLine(profile),
              "Sampled speedscope \u00b7 weights in milliseconds, seconds");
    EXPECT_EQ(ProfileSheetTexts::timestampLine(profile),
              "Report timestamp (as written): unavailable; no absolute clock was established");
    EXPECT_FALSE(ProfileSheetTexts::hasMainThread(profile));
    profile.recordedAtText = "2026-09-18 17:20:31.123 +0200";
    // A thread without stacks is enough: the flag decides, not the content.
    profile.threads.push_back(thread({}));
    profile.threads.back().isMain = true;
    EXPECT_EQ(ProfileSheetTexts::timestampLine(profile),
              "Report timestamp (as written): 2026-09-18 17:20:31.123 +0200");
    EXPECT_TRUE(ProfileSheetTexts::hasMainThread(profile));
}

} // namespace
} // namespace pv
