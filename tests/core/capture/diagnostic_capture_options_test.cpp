/*
 * Checks how a command-line argument list becomes capture options: the accepted forms, the limits
 * on duration and process ids, and the exact wording of each refusal.
 * DiagnosticCaptureOptions::parse gives an empty optional for a refused list, while read takes the
 * same list and keeps the reason as its error, so the refusal tests ask both. The last test covers
 * the scans for a pid option and for a help request, which also answer for lists that parse
 * refuses.
 */
#include "capture/diagnostic_capture_options.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace pv {
namespace {

// The named vector keeps the list alive through the call; the views in it point to string
// literals, which outlive both.
std::optional<DiagnosticCaptureOptions> parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    return DiagnosticCaptureOptions::parse(list);
}

TEST(DiagnosticCaptureOptions, AcceptsTheGrammar) {
    auto plain = parse({"--capture-diagnostic", "15", "out.json"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->duration, 15);
    EXPECT_EQ(plain->outputPath, "out.json");
    // Without --pid the selection stays an empty optional, so "none chosen" differs from a list.
    EXPECT_FALSE(plain->selectedSameUserPIDs);

    // The option may be repeated, the ids keep the order given, and leading zeros are allowed: 007
    // gives 7.
    auto pids = parse({"--capture-diagnostic", "7.5", "a/b.json", "--pid", "42", "--pid", "007"});
    ASSERT_TRUE(pids);
    EXPECT_EQ(pids->duration, 7.5);
    EXPECT_EQ(*pids->selectedSameUserPIDs, (std::vector<std::int32_t>{42, 7}));
}

TEST(DiagnosticCaptureOptions, Durations) {
    // Any C floating-point spelling counts: 1e1 is 10, 0x1p3 is 8 and +10 is 10. Both ends of
    // 3..120 are included, so 2.99 and 120.5 fail, as does a blank before or after the number.
    const std::pair<const char*, bool> cases[] = {
        {"3", true},      {"120", true},  {"1e1", true},   {"0x1p3", true}, {"2.99", false},
        {"120.5", false}, {" 10", false}, {"10 ", false},  {"10s", false},  {"nan", false},
        {"inf", false},   {"", false},    {"\t10", false}, {"-5", false},   {"+10", true},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(parse({"--capture-diagnostic", text, "out.json"}).has_value(), ok) << '"' << text << '"';
}

TEST(DiagnosticCaptureOptions, RefusesBadPathsWordsAndIdsNamingTheFirstWrongArgument) {
    // The first wrong argument decides the reason: a lone --help is reported as a bad duration,
    // not as a missing path. Text that is no number at all ('10s') is told apart from a number
    // outside the range ('2', and also 'nan'). The id 2147483648 is one above the largest 32-bit
    // signed value.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> refused = {
        {{"--capture-diagnostic"}, "the duration and the output path are missing"},
        {{"--capture-diagnostic", "10"}, "the output path is missing"},
        {{"--capture-diagnostic", "--help"}, "'--help' is not a duration in seconds"},
        {{"--capture-diagnostic", "--help", "x"}, "'--help' is not a duration in seconds"},
        {{"--capture-diagnostic", "2", "out.json"}, "the duration '2' is outside 3..120 seconds"},
        {{"--capture-diagnostic", "nan", "out.json"}, "the duration 'nan' is outside 3..120 seconds"},
        {{"--capture-diagnostic", "10s", "out.json"}, "'10s' is not a duration in seconds"},
        {{"--capture-diagnostic", "10", ""}, "the output path is empty"},
        {{"--capture-diagnostic", "10", "-out.json"}, "the output path '-out.json' begins with '-'"},
        {{"capture", "10", "out.json"}, "the arguments must begin with --capture-diagnostic"},
        {{"--capture-diagnostic", "10", "out.json", "--pid"}, "--pid needs a process id"},
        {{"--capture-diagnostic", "10", "out.json", "--pid", "0"},
         "'0' is not a process id (a whole number above 0)"},
        {{"--capture-diagnostic", "10", "out.json", "--pid", "+5"},
         "'+5' is not a process id (a whole number above 0)"},
        {{"--capture-diagnostic", "10", "out.json", "--pid", "-5"},
         "'-5' is not a process id (a whole number above 0)"},
        {{"--capture-diagnostic", "10", "out.json", "--pid", "2147483648"},
         "'2147483648' is not a process id (a whole number above 0)"},
        {{"--capture-diagnostic", "10", "out.json", "--pid", "5", "--pid", "5"},
         "the process id 5 is given twice"},
        {{"--capture-diagnostic", "10", "out.json", "--pid=5"}, "unexpected argument '--pid=5'"},
        {{"--capture-diagnostic", "10", "out.json", "--verbose"}, "unexpected argument '--verbose'"},
        // Arabic-Indic three: shown escaped, on one line.
        {{"--capture-diagnostic", "10", "out.json", "--pid", "\xD9\xA3"},
         "'\\xd9\\xa3' is not a process id (a whole number above 0)"},
        {{"--capture-diagnostic", "10", "out.json", "--pid", ""},
         "'' is not a process id (a whole number above 0)"},
    };
    for (const auto& [args, reason] : refused) {
        EXPECT_FALSE(DiagnosticCaptureOptions::parse(args)) << reason;
        const auto read = DiagnosticCaptureOptions::read(args);
        // Ends the test before error() is asked of a result that holds options.
        ASSERT_FALSE(read) << reason;
        EXPECT_EQ(read.error(), reason);
    }
}

TEST(DiagnosticCaptureOptions, AtMostSixteenIds) {
    // Owns the digits that args only views. All 17 strings are stored before the first view is
    // taken, because a growing vector may move its strings and leave earlier views dangling.
    std::vector<std::string> storage;
    for (int i = 1; i <= 17; ++i)
        storage.push_back(std::to_string(i));
    std::vector<std::string_view> args = {"--capture-diagnostic", "10", "out.json"};
    for (int i = 0; i < 16; ++i) {
        args.push_back("--pid");
        args.push_back(storage[i]);
    }
    auto sixteen = DiagnosticCaptureOptions::parse(args);
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->selectedSameUserPIDs->size(), 16u);
    // The seventeenth id is valid and new, so only the count can be the reason for refusal.
    args.push_back("--pid");
    args.push_back(storage[16]);
    EXPECT_FALSE(DiagnosticCaptureOptions::parse(args));
    EXPECT_EQ(DiagnosticCaptureOptions::read(args).error(), "at most 16 process ids can be selected");
}

TEST(DiagnosticCaptureOptions, PidOptionAndHelp) {
    using V = std::vector<std::string_view>;
    // The option is found at any position, and the joined form counts here although the grammar
    // refuses it.
    EXPECT_TRUE(DiagnosticCaptureOptions::hasPIDOption(V{"x", "--pid"}));
    EXPECT_TRUE(DiagnosticCaptureOptions::hasPIDOption(V{"--pid=12"}));
    EXPECT_FALSE(DiagnosticCaptureOptions::hasPIDOption(V{"-pid", "--pids", "--pidfoo"}));
    EXPECT_TRUE(DiagnosticCaptureOptions::isHelpRequest(V{"--capture-diagnostic", "--help"}));
    // A third word makes this an ordinary list, which then fails on '--help' as the duration.
    EXPECT_FALSE(DiagnosticCaptureOptions::isHelpRequest(V{"--capture-diagnostic", "--help", "x"}));
    EXPECT_EQ(DiagnosticCaptureOptions::pidOutsideCapture.size(), 51u);
}

} // namespace
} // namespace pv
