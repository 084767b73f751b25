// The follow-up sheet's rules: the field limit in user-perceived characters, when it may start, and the
// length of the window the follow-up is compared with.

#include "investigations/follow_up_preparation.hpp"

#include "capture_builder.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

// Both conditions must hold: a confirmation and a task with something besides whitespace, where
// tabs and line breaks count as blank too.
TEST(FollowUpPreparation, StartsOnlyWithANamedTaskAndTheConfirmation) {
    const struct {
        const char* task;
        bool confirmed;
        bool enabled;
    } cases[] = {
        {"open the editor", true, true},
        {"  open  ", true, true},
        {"open the editor", false, false},
        {"", true, false},
        {"   ", true, false},
        {" \n\t\r\n", true, false},
        {"\u2003x\u2003", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FollowUpPreparation::canStart(c.task, c.confirmed), c.enabled) << '"' << c.task << '"';
}

TEST(FollowUpPreparation, FieldsKeepTheirFirst120UserPerceivedCharacters) {
    const std::string ascii(121, 'a');
    EXPECT_EQ(FollowUpPreparation::limited(ascii), std::string(120, 'a'));
    // Exactly 120 characters pass through unchanged, so the limit is inclusive.
    EXPECT_EQ(FollowUpPreparation::limited(std::string(120, 'b')), std::string(120, 'b'));
    // A family emoji joins seven code points (25 bytes, 11 UTF-16 units) into one character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    // 121 emoji make 3025 bytes, and 120 whole ones must survive: a limit counted in bytes or code
    // points would cut far earlier, possibly inside an emoji.
    std::string joined;
    for (int i = 0; i < 121; ++i)
        joined += family;
    std::string expected;
    for (int i = 0; i < 120; ++i)
        expected += family;
    EXPECT_EQ(FollowUpPreparation::limited(joined), expected);
    // The e and its combining accent are the 120th character, so only the z goes. Counting code
    // points would keep the e and drop its accent.
    const std::string accented = std::string(119, 'x') + "e\u0301" + "z";
    EXPECT_EQ(FollowUpPreparation::limited(accented), std::string(119, 'x') + "e\u0301");
}

TEST(FollowUpPreparation, TheWindowRunsFromTheMarkerToTheEndInWholeSeconds) {
    const Date start{8e8};
    // A marker time is relative to the capture's start; without one the window is the whole
    // capture.
    auto marked = [&](double length, std::optional<double> markerAt) {
        DiagnosticCapture c = test::capture(start, start.adding(length), {});
        if (markerAt) c.marker = IncidentMarker{start.adding(*markerAt), "Typing lag", std::nullopt};
        return c;
    };
    // The difference is held between zero and the capture's length, then rounded. A marker at 75
    // in a 60-second capture gives 0 and one at -5 gives 60, while 39.5 - 10 = 29.5 becomes 30 and
    // 29.49 becomes 29.
    const struct {
        DiagnosticCapture capture;
        std::int64_t seconds;
    } cases[] = {
        {marked(42, std::nullopt), 42}, {marked(60, 10), 50},   {marked(60, 75), 0},
        {marked(60, -5), 60},           {marked(39.5, 10), 30}, {marked(39.49, 10), 29},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FollowUpPreparation::windowSeconds(c.capture), c.seconds);
    EXPECT_EQ(
        FollowUpPreparation::windowNote(marked(39.5, 10)),
        "The comparison uses only the original post-marker window (about 30 seconds), with its preceding "
        "history kept for explanation. Afterwards, report whether that same action felt better.");
}

} // namespace
} // namespace pv
