/*
 * Checks the times and explanatory sentences that ProcessUnderstandingTexts derives from a
 * process's identity, name and executable path. Start date and duration are measured against a
 * reference date passed in by the caller, so the expected values do not depend on when the test
 * runs. The catalogue lookup is tested on its own, and its text then returns as the opening of the
 * full explanation for the same daemon. Expected texts are spelled out whole, so rewording one in
 * the product means changing it here too.
 */
#include "knowledge/process_understanding_texts.hpp"

#include "live_process_builder.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pv {
namespace {

using test::ProcessSpec;

// Microseconds since the Unix epoch. Divided by 1e6 this gives 1,700,000,000.25 s; the quarter
// second is exact in a double, so a conversion that dropped the fraction would show.
constexpr std::uint64_t startMicros = 1'700'000'000'250'000;

TEST(ProcessUnderstandingTextsTest, StartDateAndDuration) {
    const ProcessIdentity id{42, startMicros};
    const Date atStart = Date::fromUnix(static_cast<double>(startMicros) / 1e6);

    const auto start = ProcessUnderstandingTexts::startDate(id, atStart.adding(10));
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->unixSeconds(), 1'700'000'000.25);
    EXPECT_NEAR(*ProcessUnderstandingTexts::duration(id, atStart.adding(10)), 10.0, 1e-6);
    // A process that starts exactly at the reference has run for 0 s. The boundary is inclusive,
    // and an empty result would not equal 0.0.
    EXPECT_EQ(ProcessUnderstandingTexts::duration(id, atStart), 0.0);

    // One microsecond in the future, no start time, or a reference that is not a date: nothing.
    EXPECT_FALSE(ProcessUnderstandingTexts::startDate({42, startMicros + 1}, atStart));
    EXPECT_FALSE(ProcessUnderstandingTexts::startDate({42, 0}, atStart));
    EXPECT_FALSE(ProcessUnderstandingTexts::duration({42, 0}, atStart));
    // Positive infinity lies after every start time and NaN compares false with everything, so
    // merely testing for a start later than the reference would let both through.
    EXPECT_FALSE(ProcessUnderstandingTexts::startDate(id, Date{std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(ProcessUnderstandingTexts::duration(id, Date{std::numeric_limits<double>::quiet_NaN()}));
}

TEST(ProcessUnderstandingTextsTest, CatalogDescription) {
    EXPECT_EQ(ProcessUnderstandingTexts::catalogDescription("/usr/sbin/cupsd"),
              "Printing: Runs the print queues and sends print jobs to printers. Source: cupsd(8) \u00B7 catalog v2.");
    // The folder counts as well as the file name: cupsd under /opt gets nothing, and neither does
    // an uncatalogued name in /usr/sbin.
    EXPECT_FALSE(ProcessUnderstandingTexts::catalogDescription("/opt/cupsd"));
    EXPECT_FALSE(ProcessUnderstandingTexts::catalogDescription("/usr/sbin/unknownd"));
}

TEST(ProcessUnderstandingTextsTest, ExplanationTakesTheFirstRuleThatApplies) {
    const std::string catalogue = "Printing: Runs the print queues and sends print jobs to printers. Source: "
                                  "cupsd(8) \u00B7 catalog v2. Catalog match by "
                                  "exact executable name in a system location; not verified publisher "
                                  "identity. Leave system services running unless investigating a specific "
                                  "problem.";
    const std::string service =
        "Located in a Linux service directory. Its specific purpose is not identified "
        "here; do not stop it solely because its name is unfamiliar.";
    const std::string unknown = "Ownership is not established. The executable, parent and project below are "
                                "evidence to investigate, not proof that this process is unnecessary.";
    const std::string claude =
        "Executable-name match for Claude, a local coding agent. This is a "
        "classification hint, not verified publisher identity or conversation activity.";
    const std::string mail =
        "Located inside Mail. It may be the app itself or one of its helpers. Quit the app "
        "normally before stopping individual helpers.";
    struct Case {
        std::string executable;
        std::string name;
        std::string expected;
    };
    // The rows pin the order of the rules as well as their texts. For example,
    // /usr/sbin/someserviced is not in the catalogue, but its folder still earns the service text,
    // while an empty path matches no rule and gets the fallback.
    const Case cases[] = {
        // A catalogue daemon wins even over a coding-agent label.
        {"/usr/sbin/cupsd", "claude", catalogue},
        {"/Applications/Mail.app/Contents/MacOS/Mail", "Mail", mail},
        // Inside a bundle under /System/: the bundle rule comes first.
        {"/System/Applications/Mail.app/Contents/MacOS/Mail", "Mail", mail},
        {"/System/Library/PrivateFrameworks/Thing.framework/thingd", "thingd", service},
        {"/usr/libexec/someagentd", "someagentd", service},
        {"/usr/sbin/someserviced", "someserviced", service},
        // "/sbin/" is not a service directory: an agent label or the fallback applies.
        {"/sbin/claude", "claude", claude},
        {"/sbin/unknownd", "unknownd", unknown},
        {"/home/me/.local/bin/claude", "claude", claude},
        {"/usr/bin/tool", "tool", unknown},
        {"", "Process 7", unknown},
    };
    for (const auto& c : cases) {
        const auto process = ProcessSpec{.executable = c.executable, .name = c.name}.build();
        EXPECT_EQ(ProcessUnderstandingTexts::explanation(process), c.expected) << c.executable;
    }
}

} // namespace
} // namespace pv
