/*
 * Holds fixed how foreground names, incident markers, workloads and incident samples are cleaned,
 * written as JSON and read back. Building a record from live values cleans its texts, while
 * decoding takes stored texts unchanged, so what was saved compares equal when read again. The
 * JSON expectations are whole strings, which makes key order, left-out optionals and zero counts
 * part of the checked format.
 */
#include "records/incident_evidence.hpp"

#include "common/text.hpp"
#include "record_builders.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

// Counts pieces, not bytes or code points: repeat(accented, 121) is 363 bytes and 242 code points
// but 121 characters, one over the limit.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(ForegroundEvidenceClean, DropsLineBreaksAndControlsAndKeeps120Characters) {
    const std::string letters150 = repeat("a", 150);
    const std::string accented = "e\u0301";            // a letter with a combining accent: one character
    const std::string thumbs = "\U0001F44D\U0001F3FD"; // emoji with a skin-tone modifier: one character
    const std::string flag = "\U0001F1E9\U0001F1EA";   // a regional-indicator pair: one character
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // joined emoji: one character
    struct Case {
        const char* label;
        std::string input, expected;
    };
    // Dropping comes before the cut: a line break and 120 b's keep all 120, where cutting first
    // would leave 119. In the flags case the 255 tabs go, the accented letter takes one place and
    // 119 flags fill the rest, none of them split. In x, 0x01, accent, y only the control byte
    // goes, so the accent then sits on the x. The literal after \xff is split because a hex escape
    // would otherwise take the following b as another digit.
    const Case cases[] = {
        {"long plain text", letters150, repeat("a", 120)},
        {"leading line break is dropped before the cut", "\n" + repeat("b", 120), repeat("b", 120)},
        {"tab closes up", "two\twords", "twowords"},
        {"CR LF between letters", "a\r\nb", "ab"},
        {"only breaks and controls", "\r\n\n\x01\x1f\x7f\t\u0085\u2028\u2029", ""},
        {"NEL and the Unicode separators", "a\u0085b\u2028c\u2029d", "abcd"},
        {"C1 controls other than NEL stay", "a\u0090b", "a\u0090b"},
        {"DEL inside non-ASCII text", "caf\u00e9\x7f!", "caf\u00e9!"},
        {"spaces are not trimmed", "  a b  ", "  a b  "},
        {"combining accent counts once", repeat(accented, 121), repeat(accented, 120)},
        {"skin-tone emoji counts once", repeat(thumbs, 130), repeat(thumbs, 120)},
        {"joined emoji counts once", repeat(family, 121), repeat(family, 120)},
        {"control inside a cluster drops the cluster", "x\x01\u0301y", "x\u0301y"},
        {"non-ASCII cut after dropping", "\u00e9\n" + repeat("\u00e9", 120), repeat("\u00e9", 120)},
        {"invalid UTF-8 becomes a replacement character",
         "a\xff"
         "b",
         "a\uFFFD"
         "b"},
        {"empty", "", ""},
        {"long run of dropped characters", repeat("\n", 1000) + repeat(accented, 130), repeat(accented, 120)},
        {"flags after an odd run of tabs", repeat("\t", 255) + "\u00e9" + repeat(flag, 130),
         "\u00e9" + repeat(flag, 119)},
    };
    for (const auto& c : cases) {
        const auto cleaned = ForegroundEvidence::clean(c.input);
        EXPECT_EQ(cleaned, c.expected) << c.label;
        // The limit is checked on the result in characters, since bytes say little: 120 of the
        // joined emoji take 2160 bytes.
        EXPECT_LE(text::graphemeCount(cleaned), 120u) << c.label;
    }
}

TEST(ForegroundEvidence, ConstructorCleansNameAndBundleIdentifier) {
    const Date at = Date::fromReference(700000000.5);
    const ForegroundEvidence e("Mail\n", "\t\r\n", at);
    EXPECT_EQ(e.name, "Mail");
    ASSERT_TRUE(e.bundleID.has_value()); // an identifier that cleans to nothing stays present
    EXPECT_EQ(*e.bundleID, "");
    EXPECT_EQ(e.observedAt, at);
    EXPECT_FALSE(ForegroundEvidence("Mail", std::nullopt, at).bundleID.has_value());
}

TEST(IncidentMarker, CleansTheSymptomButNotTheForegroundAgain) {
    // Setting the member directly goes round the cleaning constructor, so the tab is still there
    // when the marker takes the record.
    ForegroundEvidence fg;
    fg.name = "raw\tname"; // as read from a file
    const IncidentMarker m(Date::fromReference(5), "Typing\tlag\n", fg);
    EXPECT_EQ(m.symptom, "Typinglag");
    EXPECT_EQ(m.foreground->name, "raw\tname");
}

TEST(IncidentEvidence, ReadingKeepsStoredTextsExactly) {
    // In the raw string \n is a JSON escape that the parser turns into a real line break, the very
    // character the constructor would have dropped.
    const auto e =
        json::decode<ForegroundEvidence>(json::parse(R"({"name":"Two\nLines","observedAt":12.5})"));
    EXPECT_EQ(e.name, "Two\nLines");
    EXPECT_EQ(e.observedAt, Date::fromReference(12.5));
    // The unknown key x is passed over without an error, and the missing foreground reads as
    // absent.
    const auto m = json::decode<IncidentMarker>(json::parse(R"({"date":1,"symptom":"a\tb","x":[1]})"));
    EXPECT_EQ(m.symptom, "a\tb");
    EXPECT_FALSE(m.foreground);
}

TEST(WorkloadEvidence, NoUsableProcessorReadingLeavesOutCpuCores) {
    const WorkloadEvidence w{.id = std::string(64, 'f'),
                             .name = "idle",
                             .association = "x",
                             .residentBytes = 4096,
                             .processCount = 2,
                             .cpuReadableCount = 0,
                             .resourceReadableCount = 0};
    // Keys come out in alphabetical order. Both readable counts are written although they are 0,
    // while the unset cpuCores has no key, so "not measured" cannot be taken for a measured zero.
    EXPECT_EQ(
        json::write(w.toJson()),
        "{\"association\":\"x\",\"cpuReadableCount\":0,\"id\":\"" + std::string(64, 'f') +
            "\",\"name\":\"idle\",\"processCount\":2,\"residentBytes\":4096,\"resourceReadableCount\":0}");
    EXPECT_EQ(json::decode<WorkloadEvidence>(json::parse(json::write(w.toJson()))), w);
}

TEST(IncidentSampleEvidence, WritesWorkloadsAlwaysAndOmitsAbsentParts) {
    const IncidentSampleEvidence bare{.logicalCPUs = 4, .pressure = "Normal", .scanSeconds = 0.25};
    // An empty workload list is written as [] and unset counts as 0; only the optional parts, such
    // as foreground and hardware, lose their keys.
    EXPECT_EQ(
        json::write(bare.toJson()),
        R"({"logicalCPUs":4,"newlyObservedProcesses":0,"noLongerObservedProcesses":0,"pressure":"Normal",)"
        R"("readableProcesses":0,"scanSeconds":0.25,"unavailableProcesses":0,"workloads":[]})");
    EXPECT_EQ(json::decode<IncidentSampleEvidence>(json::parse(json::write(bare.toJson()))), bare);

    const auto full = test::fullIncident(Date::fromReference(800000000.25));
    EXPECT_EQ(json::decode<IncidentSampleEvidence>(json::parse(json::write(full.toJson()))), full);
}

} // namespace
} // namespace pv
