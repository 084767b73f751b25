#include "common/date.hpp"
#include "common/sha256.hpp"
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pv {
namespace {

TEST(Text, CountsUserPerceivedCharacters) {
    EXPECT_EQ(text::graphemeCount(""), 0u);
    EXPECT_EQ(text::graphemeCount("abc"), 3u);
    EXPECT_EQ(text::graphemeCount("e\xCC\x81"), 1u);                        // e + combining acute
    EXPECT_EQ(text::graphemeCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u); // thumbs up + skin tone
    EXPECT_EQ(text::graphemeCount("\r\n"), 1u);
    EXPECT_EQ(text::prefixGraphemes("e\xCC\x81xyz", 2), "e\xCC\x81x");
    EXPECT_EQ(text::prefixGraphemes("ab", 5), "ab");
    EXPECT_EQ(text::graphemes("a\xCC\x81"
                              "b")
                  .size(),
              2u);
}

TEST(Text, FoldsCaseAndRepairsBytes) {
    EXPECT_TRUE(text::equalsIgnoringCase("Straße", "STRASSE"));
    EXPECT_TRUE(text::containsIgnoringCase("Google Chrome Helper", "chrome"));
    EXPECT_FALSE(text::containsIgnoringCase("Safari", "chrome"));
    EXPECT_EQ(text::validUtf8("ok\xFFgo"), "ok\xEF\xBF\xBDgo");
    EXPECT_EQ(text::trimmed("  a b \n"), "a b");
    EXPECT_EQ(text::trimmed("\u00A0\u2003a b\u3000\u2028"), "a b");
    EXPECT_EQ(text::trimmed("\u00A0"), "");
}

TEST(Text, TellsWellFormedUtf8) {
    for (std::string_view good : {"", "plain", "caf\xC3\xA9", "\xF0\x9F\x91\x8D", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(text::isValidUtf8(good)) << good;
    // A stray continuation byte, a cut sequence, an overlong slash, a surrogate, a value past U+10FFFF.
    for (std::string_view bad : {"\x80", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(text::isValidUtf8(bad)) << bad;
}

// Names a process, a desktop entry or a peer chose, as the program shows them: whatever could reorder the
// text beside them, break their line or reach a terminal becomes U+FFFD; everything else stays.
TEST(Text, CleansOutsideNamesAndIsolatesTheOnesThatCouldMoveTheirNeighbours) {
    const std::string r = "\uFFFD";
    struct Case {
        std::string_view raw;
        std::string shown;
        std::string isolated;
    };
    const Case cases[] = {
        {"Firefox", "Firefox", "Firefox"},                    // plain names stand as they are
        {"caf\u00e9 2", "caf\u00e9 2", "\u2068caf\u00e9 2\u2069"}, // set apart only when not ASCII
        {"\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd",
         "\u2068\u05e9\u05dc\u05d5\u05dd\u2069"},         // a right-to-left name keeps its letters
        {"a\u200fb", "a\u200fb", "\u2068a\u200fb\u2069"},    // a plain direction mark changes nothing outside
        {"DASHES\u202egnp.exe", "DASHES" + r + "gnp.exe", "\u2068DASHES" + r + "gnp.exe\u2069"}, // RLO
        {"\u202dx", r + "x", "\u2068" + r + "x\u2069"},     // LRO
        {"\u202ax\u202b\u202c", r + "x" + r + r, "\u2068" + r + "x" + r + r + "\u2069"}, // LRE, RLE, PDF
        // Isolates of its own would close the one set around it.
        {"\u2066a\u2067b\u2068c\u2069", r + "a" + r + "b" + r + "c" + r,
         "\u2068" + r + "a" + r + "b" + r + "c" + r + "\u2069"},
        {"red\x1b[31m", "red" + r + "[31m", "red" + r + "[31m"},               // a terminal escape
        {std::string_view("a\0b\tc\nd\x7f", 8), "a" + r + "b" + r + "c" + r + "d" + r, "a" + r + "b" + r + "c" + r + "d" + r},
        {"a\u0085b\u2028c\u2029", "a" + r + "b" + r + "c" + r, "\u2068a" + r + "b" + r + "c" + r + "\u2069"}, // NEL, LS, PS
        {"ok\xffgo\xc3", "ok" + r + "go" + r, "\u2068ok" + r + "go" + r + "\u2069"},                    // invalid bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::shownText(c.raw), c.shown) << c.raw;
        EXPECT_EQ(text::isolated(c.raw), c.isolated) << c.raw;
        EXPECT_EQ(text::shownText(c.shown), c.shown) << c.raw; // cleaning a clean text changes nothing
    }
}

TEST(Common, Sha256AndDates) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Date::fromUnix(978307200.0).secondsSinceReference, 0.0);
    EXPECT_EQ(Date{0}.iso8601(), "2001-01-01T00:00:00Z");
    // Stored dates may hold any number; one no calendar can show reads as the epoch, never undefined.
    for (const double seconds : {1e300, -1e300, 1e17, std::ldexp(1.0, 63), std::nan("")})
        EXPECT_EQ(Date{seconds}.iso8601(), "1970-01-01T00:00:00Z") << seconds;
    EXPECT_GT(Date::now().secondsSinceReference, 8e8);
    // Whole seconds, rounded down; four-digit years; days before 1582-10-15 in the Julian calendar, so the
    // distant past reads as the first day of year 1.
    EXPECT_EQ(Date::fromUnix(-0.5).iso8601(), "1969-12-31T23:59:59Z");
    EXPECT_EQ(Date::fromUnix(1797481284.9).iso8601(), "2026-12-17T04:21:24Z");
    EXPECT_EQ(Date::fromUnix(-12219292800.0).iso8601(), "1582-10-15T00:00:00Z");
    EXPECT_EQ(Date::fromUnix(-12219292801.0).iso8601(), "1582-10-04T23:59:59Z");
    EXPECT_EQ(Date{-63114076800.0}.iso8601(), "0001-01-01T00:00:00Z");
    EXPECT_EQ(Date::fromUnix(-60000000000.0).iso8601(), "0068-09-05T13:20:00Z"); // 0068-09-03 proleptic Gregorian
}

} // namespace
} // namespace pv
