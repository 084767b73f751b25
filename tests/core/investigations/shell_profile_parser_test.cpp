/*
 * Feeds profiler reports to ShellProfileParser::parse and checks which rows survive and in what
 * order. One test reads a recorded report; the others assemble text from the helpers row and
 * table, so that a single field or separator can be varied. The parser has to find the summary
 * table, validate each row, drop repeated names, cap the number of rows and then sort by self
 * time, largest first. Several expectations hold only if the cap is applied before the sort.
 */
#include "investigations/shell_profile_parser.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pv::ShellFunctionTiming;
using pv::ShellProfileParser;

// Has five words where a data row has nine fields, so the heading is not taken for a function.
const std::string header = "num  calls                time                       self            name\n";
const std::string separator = "-----------------------------------------------------------------------------------\n";

// Produces the nine fields of a summary row, with the third and sixth fields for total and self
// time. The per-call and percentage fields are fixed: row("1)", "2", "10", "4", "f") gives 1) 2 10
// 1.00 50.00% 4 1.00 50.00% f.
std::string row(const std::string& rank, const std::string& calls, const std::string& total, const std::string& self,
                const std::string& name) {
    return " " + rank + "    " + calls + "   " + total + "   1.00   50.00%   " + self + "   1.00   50.00%  " + name + "\n";
}

// The second separator closes the table, after a blank line.
std::string table(const std::string& rows) {
    return header + separator + rows + "\n" + separator;
}

// Reduces a result to its names, in order, for tests that care about selection and sorting rather
// than times.
std::vector<std::string> names(const std::vector<ShellFunctionTiming>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.name);
    return out;
}

TEST(ShellProfileParser, ReadsOnlyTheSummaryTableOfARealProfilerReport) {
    // Printed once by Debian's zsh 5.9 for a start-up file whose functions call each other; the call-graph
    // sections below the summary repeat rows of nine fields that must not be read again.
    std::ifstream in(std::string(PV_FIXTURES_DIR) + "/investigations/zprof-debian-zsh-5.9.txt");
    std::stringstream text;
    text << in.rdbuf();
    // A fixture that could not be opened leaves the text empty, and the test stops here instead of
    // failing later with a confusing difference.
    ASSERT_FALSE(text.str().empty());

    const auto rows = ShellProfileParser::parse(text.str());
    // Each entry is name, calls, total, self. The order follows self time: compinit_stub has the
    // largest total, 78.88, yet comes third because only 0.14 of it is its own.
    const std::vector<ShellFunctionTiming> expected{
        {"slow_prompt", 1, 77.63, 77.63},
        {"load_plugins", 1, 78.74, 1.01},
        {"compinit_stub", 1, 78.88, 0.14},
        {"helper_fn", 3, 0.10, 0.10},
    };
    EXPECT_EQ(rows, expected);
}

// Every case puts one row in an otherwise valid table, so the result holds one entry or none
// depending on that row alone.
TEST(ShellProfileParser, AcceptsOnlyRowsWhoseEveryCheckedFieldIsValid) {
    const std::string name100(100, 'n');
    struct Case {
        const char* what;
        std::string line;
        bool accepted;
    };
    // Self time may pass the total by 0.02: with a total of 10, 10.02 is kept and 10.03 dropped.
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, and 1e999
    // overflows a double. +1.5e1 is 15, so a self time of 15 fits. In the last case the bytes are
    // U+3000 and U+00A0, and the literal is split so that the digit 1 is not read as part of the
    // hex escape.
    const std::vector<Case> cases{
        {"plain row", row("1)", "2", "10", "4", "f"), true},
        {"self at total + 0.02", row("1)", "1", "10", "10.02", "f"), true},
        {"self above total + 0.02", row("1)", "1", "10", "10.03", "f"), false},
        {"signed row numbers", row("+3)", "1", "1", "1", "f"), true},
        {"negative row number", row("-3)", "1", "1", "1", "f"), true},
        {"row number without )", row("3", "1", "1", "1", "f"), false},
        {") alone", row(")", "1", "1", "1", "f"), false},
        {"row number not decimal", row("x)", "1", "1", "1", "f"), false},
        {"row number beyond 64 bits", row("9223372036854775808)", "1", "1", "1", "f"), false},
        {"zero calls", row("1)", "0", "1", "1", "f"), false},
        {"signed calls", row("1)", "+2", "1", "1", "f"), true},
        {"negative total", row("1)", "1", "-1", "0", "f"), false},
        {"non-numeric total", row("1)", "1", "abc", "1", "f"), false},
        {"infinite total", row("1)", "1", "inf", "1", "f"), false},
        {"NaN self", row("1)", "1", "1", "nan", "f"), false},
        {"total too large to be finite", row("1)", "1", "1e999", "1", "f"), false},
        {"hexadecimal total", row("1)", "1", "0x1p3", "1", "f"), false},
        {"exponent and sign", row("1)", "1", "+1.5e1", "15", "f"), true},
        {"decimal comma", row("1)", "1", "1,5", "1", "f"), false},
        {"two signs", row("1)", "1", "+-1", "0", "f"), false},
        {"name of 100 bytes", row("1)", "1", "1", "1", name100), true},
        {"name of 101 bytes", row("1)", "1", "1", "1", name100 + "n"), false},
        {"name with every allowed character", row("1)", "1", "1", "1", "a-Z.9_:x"), true},
        {"name with a slash", row("1)", "1", "1", "1", "a/b"), false},
        {"name with a plus", row("1)", "1", "1", "1", "a+b"), false},
        {"non-ASCII name", row("1)", "1", "1", "1", "caf\xC3\xA9"), false},
        {"eight fields", " 1)    1   1   1.00   50.00%   1   1.00   f\n", false},
        {"ten fields", " 1)    1   1   1.00   50.00%   1   1.00   50.00%  f  g\n", false},
        {"Unicode white space between fields",
         "1)\xE3\x80\x80" "1\xC2\xA0" "1 1.00 50.00% 1 1.00 50.00% f\n", true},
    };
    for (const auto& c : cases) {
        const auto rows = ShellProfileParser::parse(table(c.line));
        EXPECT_EQ(rows.size(), c.accepted ? 1U : 0U) << c.what;
    }
}

TEST(ShellProfileParser, SeparatorsBoundTheTable) {
    // Self times 5, 9 and 7 are out of table order, so a result shows both which rows were read
    // and that they were sorted.
    const std::string a = row("1)", "1", "5", "5", "a");
    const std::string b = row("2)", "1", "9", "9", "b");
    const std::string c = row("3)", "1", "7", "7", "c");
    EXPECT_TRUE(ShellProfileParser::parse("").empty());
    EXPECT_TRUE(ShellProfileParser::parse("no table here\nat all\n").empty());
    // Rows with no separator at all are read.
    EXPECT_EQ(names(ShellProfileParser::parse(a + b)), (std::vector<std::string>{"b", "a"}));
    // Rows before any separator: the first separator ends the table.
    EXPECT_EQ(names(ShellProfileParser::parse(a + separator + b)), (std::vector<std::string>{"a"}));
    // The usual shape: rows between the first and the second separator only.
    EXPECT_EQ(names(ShellProfileParser::parse(header + separator + a + b + "\n" + separator + c)),
              (std::vector<std::string>{"b", "a"}));
    // Every kind of line break separates lines, and empty lines are passed over.
    const std::string breaks = header + separator + row("1)", "1", "1", "1", "lf") + "\r\n" +
                               " 2) 1 2 1 1% 2 1 1% cr\r 3) 1 3 1 1% 3 1 1% vt\v 4) 1 4 1 1% 4 1 1% ff\f"
                               " 5) 1 5 1 1% 5 1 1% nel\xC2\x85 6) 1 6 1 1% 6 1 1% ls\xE2\x80\xA8"
                               " 7) 1 7 1 1% 7 1 1% ps\xE2\x80\xA9" +
                               separator;
    // Self times rise from 1 to 7 down the text, so all seven names return in reverse. A break
    // that was not recognised would join two rows into one line of more than nine fields, and both
    // would be lost.
    EXPECT_EQ(names(ShellProfileParser::parse(breaks)),
              (std::vector<std::string>{"ps", "ls", "nel", "ff", "vt", "cr", "lf"}));
}

TEST(ShellProfileParser, KeepsTheFirstRowOfANameAndTheFirstHundredRowsInATableOrderSort) {
    // The second "dup" is larger but comes later: the first one wins.
    const auto duplicates =
        ShellProfileParser::parse(table(row("1)", "1", "2", "2", "dup") + row("2)", "1", "9", "9", "dup")));
    ASSERT_EQ(duplicates.size(), 1U);
    // The kept time is 2, not 9, so a repeated name is neither replaced nor added up.
    EXPECT_EQ(duplicates[0].selfMilliseconds, 2);

    // 150 rows whose self time grows with the row: only rows 1..100 are kept, then sorted largest first;
    // rows of equal self time stay in table order.
    std::string rows;
    // Rows 1 to 4 share the self time 1 and row i from 5 on has i. The total of 200 stays above
    // every self time, so no row is rejected as invalid.
    for (int i = 1; i <= 150; ++i)
        rows += row(std::to_string(i) + ")", "1", "200", std::to_string(i <= 4 ? 1 : i), "f" + std::to_string(i));
    const auto kept = ShellProfileParser::parse(table(rows));
    // With the cut made before the sort, f100 leads; sorting first would have put f150 there. Rows
    // f100 down to f5 fill indexes 0 to 95, and the four equal rows take 96 to 99.
    ASSERT_EQ(kept.size(), 100U);
    EXPECT_EQ(kept.front().name, "f100");
    EXPECT_EQ(kept[95].name, "f5");
    EXPECT_EQ(names({kept.end() - 4, kept.end()}), (std::vector<std::string>{"f1", "f2", "f3", "f4"}));
}

} // namespace
