/*
 * Feeds small text reports to profile_readers::sampleProcess and checks the threads, stacks,
 * weights and date it returns, or the refusal text that message() catches. The counts in a report
 * include those of child frames, and the reader turns them into self weights by subtracting the
 * children. Further cases fix where scanning starts and stops, how lines are split, and the limits
 * on lines, threads, depth and counts. The last test runs ICU's regular expression engine beside
 * the reader and compares the two line by line.
 */
#include "exchange/profile_importer.hpp"
#include "exchange/profile_readers.hpp"
#include "records/incident_evidence.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <unicode/regex.h>

namespace pv {
namespace {

using Frames = std::vector<std::string>;

constexpr std::string_view noCallGraph = profile_readers::noProfileFound;

// The call graph example: a thread whose start frame has two children.
constexpr std::string_view example = "Call graph:\n"
                                     "    10 Thread_1\n"
                                     "      10 start\n"
                                     "        7 main\n"
                                     "        3 idle\n";

// Other exceptions are not caught and fail the test. The text for success lets accepted and
// refused inputs share one table.
std::string message(std::string_view text) {
    try {
        profile_readers::sampleProcess(text);
    } catch (const ProfileImportError& e) {
        return e.what();
    }
    return "(accepted)";
}

// The search resumes behind the inserted text. Without that, replacing "\n" by "\r\n" would find
// the newline it had just inserted and never end. The searched text must not be empty.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(SampleProcessReader, TurnsTheCallTreeIntoSelfWeightedStacks) {
    const ImportedProfile profile = profile_readers::sampleProcess(example);
    EXPECT_EQ(profile.format, "Apple Sample Process");
    EXPECT_EQ(profile.unit, "observations");
    ASSERT_EQ(profile.threads.size(), 1u);
    const ImportedThread& thread = profile.threads[0];
    EXPECT_EQ(thread.name, "Thread_1");
    EXPECT_EQ(thread.unit, "observations");
    // The frame start has 10 observations and its children 7 + 3 = 10, so nothing is left for
    // start itself and it gets no stack of its own.
    ASSERT_EQ(thread.stacks.size(), 2u);
    EXPECT_EQ(thread.stacks[0].frames(), (Frames{"start", "main"}));
    EXPECT_EQ(thread.stacks[0].weight(), 7);
    EXPECT_EQ(thread.stacks[1].frames(), (Frames{"start", "idle"}));
    EXPECT_EQ(thread.stacks[1].weight(), 3);
    EXPECT_EQ(profile.recordedAtText, std::nullopt);
}

TEST(SampleProcessReader, ReadsEveryLineEndingAlike) {
    // The date line comes first so that the header, and not just the tree, depends on recognising
    // the line ending.
    const std::string lf = "Date/Time: 2026-01-02 03:04:05\n" + std::string(example);
    const ImportedProfile expected = profile_readers::sampleProcess(lf);
    // The last three endings take two or three bytes in UTF-8, so a search for single control
    // bytes would miss them.
    for (std::string_view ending : {"\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        const ImportedProfile profile = profile_readers::sampleProcess(replaced(lf, "\n", ending));
        // PrintToString makes the control characters readable when a case fails.
        EXPECT_EQ(profile.threads, expected.threads) << testing::PrintToString(ending);
        EXPECT_EQ(profile.recordedAtText, "2026-01-02 03:04:05");
    }
}

TEST(SampleProcessReader, KeepsTheReportDateAsWrittenFromTheFirstDateLine) {
    const auto dateOf = [](std::string header) {
        return profile_readers::sampleProcess(header + std::string(example)).recordedAtText;
    };
    // Trimming covers the no-break space and the ideographic space as well as tabs and plain
    // spaces, while the text between stays untouched.
    EXPECT_EQ(dateOf("Date/Time:\t \u00A0 Tue Mar 14 2026, quarter past nine \u3000\t\n"),
              "Tue Mar 14 2026, quarter past nine");
    EXPECT_EQ(dateOf("Date/Time:first\nDate/Time: second\n"), "first");
    EXPECT_EQ(dateOf(" Date/Time: indented lines do not count\n"), std::nullopt);
    // 200 characters are cut to 120; a long date line is shortened, not refused.
    EXPECT_EQ(dateOf("Date/Time:" + std::string(200, 'x') + "\n")->size(), 120u);
    // A date line after the call graph still counts.
    EXPECT_EQ(profile_readers::sampleProcess(std::string(example) + "Date/Time: late\n").recordedAtText,
              "late");
}

TEST(SampleProcessReader, ReadsOnlyTheCallGraphUntilItsEnd) {
    // Each part tests one boundary. Thread_0 stands before the heading and is ignored, the orphan
    // frame has no thread to join, and the sentence inside the tree is skipped without ending it.
    // The second heading neither restarts nor clears anything, so Thread_8 joins Thread_7, and
    // "Binary Images:" stops the scan before Thread_9.
    const std::string report = "Process: demo\n"
                               "    5 Thread_0 before the call graph\n"
                               "      5 ignored\n"
                               "Call graph:\n"
                               "    4 orphan frame before any thread\n"
                               "    2 Thread_7   DispatchQueue_1: com.apple.main-thread  (serial)\n"
                               "    + 2 start  (in dyld) + 6076  [0x18f2a2b98]\n"
                               "    + ! 2 run  loop  (in Foundation) + 1  [0x1]\n"
                               "    this line is not part of the tree\n"
                               "Call graph:\n"
                               "    3 Thread_8 worker\n"
                               "    + 3 0007 leading zeros  (in x)\n"
                               "Binary Images:\n"
                               "    9 Thread_9 after the end\n"
                               "    + 9 never\n";
    const ImportedProfile profile = profile_readers::sampleProcess(report);
    ASSERT_EQ(profile.threads.size(), 2u);
    EXPECT_TRUE(profile.threads[0].isMain);
    EXPECT_EQ(profile.threads[0].name, "Thread_7   DispatchQueue_1: com.apple.main-thread  (serial)");
    // start has 2 observations and its only child also has 2, so just the child's stack remains.
    ASSERT_EQ(profile.threads[0].stacks.size(), 1u);
    // The name ends at two spaces followed by "(in ", so the double space inside "run  loop"
    // survives.
    EXPECT_EQ(profile.threads[0].stacks[0].frames(), (Frames{"start", "run  loop"}));
    EXPECT_FALSE(profile.threads[1].isMain);
    // Only the first number is the count; the digits after it belong to the name.
    EXPECT_EQ(profile.threads[1].stacks[0].frames(), (Frames{"0007 leading zeros"}));

    // "Total number in stack" ends the scan too, so later lines cannot trip the line limit.
    std::string tail = std::string(example) + "Total number in stack (recursive counted multiple times):\n";
    // If these lines were read, they would pass the limit of 128 threads as well as the line
    // limit.
    for (int i = 0; i < 200'000; ++i)
        tail += "    1 Thread_x\n";
    EXPECT_EQ(message(tail), "(accepted)");
}

TEST(SampleProcessReader, RefusesWithTheMessageOfTheFirstFault) {
    // Counts run from 1 to 1,000,000,000,000,000: that value is accepted and one more is refused,
    // as is a number too long for 64 bits. A zero count is refused even on an orphan frame, a line
    // that is otherwise ignored. Children may use up their parent's count, as in the chain a, b,
    // c, but 12 under 10 is inconsistent. A thread's own count is not compared with its frames,
    // which is why one observation above the largest count passes.
    const std::vector<std::pair<std::string, std::string_view>> cases{
        {"Thread_1 but no graph", noCallGraph},
        {"Call graph:\n    1 frame", noCallGraph},
        {"Call graph:\n    0 Thread_1\n", "The call-tree observation count is invalid."},
        {"Call graph:\n    1 Thread_1\n      0000 start\n", "The call-tree observation count is invalid."},
        {"Call graph:\n    1 Thread_1\n      1000000000000001 start\n",
         "The call-tree observation count is invalid."},
        {"Call graph:\n    1 Thread_1\n      99999999999999999999999 start\n",
         "The call-tree observation count is invalid."},
        {"Call graph:\n    0 frame before any thread\n    1 Thread_1\n",
         "The call-tree observation count is invalid."},
        {"Call graph:\n    10 Thread_1\n      10 start\n        12 child\n",
         "The call-tree counts are inconsistent."},
        {"Call graph:\n    10 Thread_1\n    10 Thread_2\n", "No readable stacks found."},
        {"Call graph:\n    1 Thread_1\n      1 a\n        1 b\n          1 c\n", "(accepted)"},
        {"Call graph:\n    1 Thread_1\n      1000000000000000 start\n", "(accepted)"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(message(text), expected) << text;
}

TEST(SampleProcessReader, BoundsLinesThreadsAndDepth) {
    // 200,000 lines pass; the scan fails on reaching line index 200,000.
    std::string lines(example);
    for (int i = 5; i < 200'000; ++i)
        lines += "x\n";
    lines.pop_back(); // no final empty line: exactly 200,000 lines
    EXPECT_EQ(message(lines), "(accepted)");
    // The restored newline opens an empty line at index 200,000, and even an empty line counts.
    EXPECT_EQ(message(lines + "\n"), "Too many report lines.");

    const auto threads = [](int count) {
        std::string text = "Call graph:\n";
        for (int i = 0; i < count; ++i)
            text += "  1 Thread_" + std::to_string(i) + "\n    1 f\n";
        return text;
    };
    EXPECT_EQ(profile_readers::sampleProcess(threads(128)).threads.size(), 128u);
    EXPECT_EQ(message(threads(129)), "Too many threads.");

    // Each frame is indented one space more than the one before and so becomes its child. All
    // counts are 1, which leaves self weight to the innermost frame alone and gives a single stack
    // as long as the chain.
    const auto chain = [](int depth) {
        std::string text = "Call graph:\n1 Thread_1\n";
        for (int d = 0; d < depth; ++d)
            text += std::string(static_cast<std::size_t>(d) + 1, ' ') + "1 f" + std::to_string(d) + "\n";
        return text;
    };
    const ImportedProfile deepest = profile_readers::sampleProcess(chain(512));
    // The thread line is not part of the depth: 512 frames below it are allowed.
    EXPECT_EQ(deepest.threads[0].stacks.at(0).frameCount(), 512u);
    EXPECT_EQ(message(chain(513)), "The call tree is too deep.");
}

// The hand-written line matcher against the regular expression it stands for.
TEST(SampleProcessReader, MatchesTreeLinesExactlyAsTheRegularExpression) {
    UErrorCode status = U_ZERO_ERROR;
    // Group 1 is the indentation, groups 2 and 3 both hold the digits, and group 4 is the name.
    const auto pattern = std::unique_ptr<icu::RegexPattern>(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("^([ +|:!]*)(([0-9]+)) +(.+)$"), 0, status));
    ASSERT_TRUE(U_SUCCESS(status));
    // The near misses matter here. "12  " matches because one space separates and the other
    // becomes the name, while "12 " leaves nothing for the name. A tab or a hyphen is not an
    // indentation character, and a tab does not separate count and name.
    const std::vector<std::string> lines{"  + 12 name",
                                         "12 name",
                                         "12  ",
                                         "12 ",
                                         "12",
                                         " 12 \t",
                                         "+|:! 3 x  (in y)",
                                         "  - 3 x",
                                         "\t3 x",
                                         "3\tx",
                                         "  3 \u00E9t\u00E9",
                                         "3 \u00A0",
                                         "x 3 y",
                                         "  +  ",
                                         "007 seven",
                                         "  12 a b  c ",
                                         "|||",
                                         "3 \xF0\x9F\x98\x80"};
    for (const std::string& line : lines) {
        // The matcher keeps a reference to its input.
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(line);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
        const bool matches = matcher->matches(status);
        std::string expectedName;
        int32_t expectedDepth = -1;
        if (matches) {
            matcher->group(4, status).toUTF8String(expectedName);
            // The offset where the digits start equals the length of the indentation, as all
            // indentation characters are single UTF-16 units.
            expectedDepth = matcher->start(3, status);
        }
        // Feed the line under an outermost frame and see what the reader made of it: a line indented at
        // all is that frame's child, an unindented one its sibling.
        const std::string text = "Call graph:\n1 Thread_1\n1000000 outer\n" + line + "\n";
        std::optional<Frames> frames;
        try {
            const auto profile = profile_readers::sampleProcess(text);
            const auto& stacks = profile.threads[0].stacks;
            // The outer count exceeds the count of each line tested, so outer keeps a stack of its
            // own and an accepted line adds a second. An indented line puts its two-frame stack
            // first, so index 0 is taken; an unindented one follows the one-frame outer stack, so
            // index 1 is taken. With a single stack the line was ignored and frames stays empty.
            if (stacks.size() == 2) frames = stacks[stacks[0].frames().size() == 1 ? 1 : 0].frames();
        } catch (const ProfileImportError&) {
        }
        if (!matches) {
            EXPECT_EQ(frames, std::nullopt) << '"' << line << '"';
            continue;
        }
        // The reader's own treatment of names is applied here too: cut before the image part, then
        // clean. When that part is absent, find returns npos and the whole name is kept.
        const std::string name =
            ForegroundEvidence::clean(expectedName.substr(0, expectedName.find("  (in ")));
        EXPECT_EQ(frames, (expectedDepth > 0 ? Frames{"outer", name} : Frames{name})) << '"' << line << '"';
    }
}

} // namespace
} // namespace pv
