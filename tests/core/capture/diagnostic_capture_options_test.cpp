#include "capture/diagnostic_capture_options.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace pv {
namespace {

std::optional<DiagnosticCaptureOptions> parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    return DiagnosticCaptureOptions::parse(list);
}

TEST(DiagnosticCaptureOptions, AcceptsTheGrammar) {
    auto plain = parse({"--capture-diagnostic", "15", "out.json"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->duration, 15);
    EXPECT_EQ(plain->outputPath, "out.json");
    EXPECT_FALSE(plain->selectedSameUserPIDs);

    auto pids = parse({"--capture-diagnostic", "7.5", "a/b.json", "--pid", "42", "--pid", "007"});
    ASSERT_TRUE(pids);
    EXPECT_EQ(pids->duration, 7.5);
    EXPECT_EQ(*pids->selectedSameUserPIDs, (std::vector<std::int32_t>{42, 7}));
}

TEST(DiagnosticCaptureOptions, Durations) {
    const std::pair<const char*, bool> cases[] = {
        {"3", true},      {"120", true},  {"1e1", true},   {"0x1p3", true}, {"2.99", false},
        {"120.5", false}, {" 10", false}, {"10 ", false},  {"10s", false},  {"nan", false},
        {"inf", false},   {"", false},    {"\t10", false}, {"-5", false},   {"+10", true},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(parse({"--capture-diagnostic", text, "out.json"}).has_value(), ok) << '"' << text << '"';
}

TEST(DiagnosticCaptureOptions, RefusesBadPathsWordsAndIds) {
    const std::vector<std::vector<std::string_view>> refused = {
        {"--capture-diagnostic"},
        {"--capture-diagnostic", "10"},
        {"--capture-diagnostic", "--help"},
        {"--capture-diagnostic", "--help", "x"},
        {"--capture-diagnostic", "10", ""},
        {"--capture-diagnostic", "10", "-out.json"},
        {"capture", "10", "out.json"},
        {"--capture-diagnostic", "10", "out.json", "--pid"},
        {"--capture-diagnostic", "10", "out.json", "--pid", "0"},
        {"--capture-diagnostic", "10", "out.json", "--pid", "+5"},
        {"--capture-diagnostic", "10", "out.json", "--pid", "-5"},
        {"--capture-diagnostic", "10", "out.json", "--pid", "2147483648"},
        {"--capture-diagnostic", "10", "out.json", "--pid", "5", "--pid", "5"},
        {"--capture-diagnostic", "10", "out.json", "--pid=5"},
        {"--capture-diagnostic", "10", "out.json", "--verbose"},
        {"--capture-diagnostic", "10", "out.json", "--pid", "\xD9\xA3"}, // Arabic-Indic three
        {"--capture-diagnostic", "10", "out.json", "--pid", ""},
    };
    for (const auto& args : refused) {
        std::string shown;
        for (auto a : args)
            shown += std::string(a) + ' ';
        EXPECT_FALSE(DiagnosticCaptureOptions::parse(args)) << shown;
    }
}

TEST(DiagnosticCaptureOptions, AtMostSixteenIds) {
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
    args.push_back("--pid");
    args.push_back(storage[16]);
    EXPECT_FALSE(DiagnosticCaptureOptions::parse(args));
}

TEST(DiagnosticCaptureOptions, PidOptionAndHelp) {
    using V = std::vector<std::string_view>;
    EXPECT_TRUE(DiagnosticCaptureOptions::hasPIDOption(V{"x", "--pid"}));
    EXPECT_TRUE(DiagnosticCaptureOptions::hasPIDOption(V{"--pid=12"}));
    EXPECT_FALSE(DiagnosticCaptureOptions::hasPIDOption(V{"-pid", "--pids", "--pidfoo"}));
    EXPECT_TRUE(DiagnosticCaptureOptions::isHelpRequest(V{"--capture-diagnostic", "--help"}));
    EXPECT_FALSE(DiagnosticCaptureOptions::isHelpRequest(V{"--capture-diagnostic", "--help", "x"}));
    EXPECT_EQ(DiagnosticCaptureOptions::pidOutsideCapture.size(), 51u);
}

} // namespace
} // namespace pv
