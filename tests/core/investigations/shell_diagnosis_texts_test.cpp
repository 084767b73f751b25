/*
 * Pins the exact wording built from shell trials and function timings, and the mapping between
 * outcomes and their raw strings. The inputs are made by hand, so no shell is started.
 */
#include "investigations/shell_diagnosis_texts.hpp"

#include <gtest/gtest.h>

namespace {

using namespace pv;
using Outcome = ShellTrial::Outcome;

TEST(ShellDiagnosisTexts, OutcomeLines) {
    // Sets just the outcome and the exit code, so the expected lines must follow from these two
    // fields alone.
    const auto trial = [](Outcome outcome, std::optional<std::int64_t> code) {
        ShellTrial t;
        t.outcome = outcome;
        t.exitCode = code;
        return t;
    };
    EXPECT_EQ(shell_texts::outcome(trial(Outcome::completed, 0)), "Startup reached diagnostic command");
    EXPECT_EQ(shell_texts::outcome(trial(Outcome::timedOut, std::nullopt)),
              "Timed out · duration is not a completed startup");
    EXPECT_EQ(shell_texts::outcome(trial(Outcome::outputLimit, std::nullopt)), "Stopped at output limit · incomplete");
    EXPECT_EQ(shell_texts::outcome(trial(Outcome::exitedEarly, 1)), "No complete marker · exit 1");
    EXPECT_EQ(shell_texts::outcome(trial(Outcome::exitedEarly, 127)), "No complete marker · exit 127");
    EXPECT_EQ(shell_texts::outcome(trial(Outcome::exitedEarly, std::nullopt)), "No complete marker · exit unknown");

    // Walks the table itself and checks both directions, so an outcome added there is covered
    // without a change here.
    for (const auto& [outcome, raw] : ShellTrial::outcomeRawValues) {
        EXPECT_EQ(ShellTrial::outcomeFromRawValue(raw), outcome);
        EXPECT_EQ(ShellTrial::rawValue(outcome), raw);
    }
    // Raw values are matched with their exact case.
    EXPECT_FALSE(ShellTrial::outcomeFromRawValue("Completed"));
}

TEST(ShellDiagnosisTexts, TimesAreWholeMillisecondsAndCallsUngrouped) {
    EXPECT_EQ(shell_texts::milliseconds(0.4), "0 ms");
    EXPECT_EQ(shell_texts::milliseconds(1234.6), "1235 ms");
    EXPECT_EQ(shell_texts::calls(1234), "1234 calls");
    // The fields are name, calls, total and self, while the text puts self time first: 77.4
    // becomes 77 and 2345.5 rounds up to 2346.
    EXPECT_EQ(shell_texts::functionSummary({"compinit", 1234, 2345.5, 77.4}),
              "compinit, 1234 calls, self time 77 ms, inclusive time 2346 ms");
}

} // namespace
