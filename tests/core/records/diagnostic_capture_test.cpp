/*
 * Builds capture records in memory, turns them into JSON text and back, and checks the exact text,
 * the equality of the result and the errors raised on bad input. Data runs from a record through
 * toJson() and json::write() to text, then through json::parse() and json::decode() to a record
 * that is compared by value. Writing must fail with JsonEncodeError on a non-finite number, and
 * reading with JsonDecodeError, whose path names the offending key. One richly filled record,
 * fullCapture(), serves several tests and must also equal the fixture file on disk. The tests
 * share no mutable state, so they can run in any order.
 */
#include "records/diagnostic_capture.hpp"

#include "record_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace pv {
namespace {

using test::bareSample;
using test::fullSample;

// Binary mode keeps the bytes as stored, which the byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string rather than an error, so the caller has to check for
// that.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The fixture test compares this record with records/capture.json, so a value changed here must be
// changed in that file too. Each call builds a new record, which lets a test alter its copy
// freely.
DiagnosticCapture fullCapture() {
    // Halves are exact in a double at this size, so adding 15.5 and subtracting again gives
    // exactly 15.5 and the tests can compare without a tolerance.
    const Date start = Date::fromReference(790000000.5);
    // The earlier capture that becomes the follow-up's baseline ends 100 seconds before this one
    // starts. Its samples at -110 and -105 lie inside its window of -120 to -100, because a
    // baseline drops samples outside the window.
    DiagnosticCapture first{.startedAt = start.adding(-120), .endedAt = start.adding(-100)};
    first.samples = {fullSample(start.adding(-110)), bareSample(start.adding(-105))};
    return DiagnosticCapture{
        .startedAt = start,
        .endedAt = start.adding(15.5),
        .samples = {fullSample(start.adding(2)), bareSample(start.adding(4))},
        .isFixture = false,
        .marker = IncidentMarker(start.adding(3), "Typing lag",
                                 ForegroundEvidence("Editor", "org.example.editor", start)),
        .followUp = FollowUpEvidence(FollowUpBaseline(first), "Build the project", ReportedChange::quit,
                                     "Closed /tmp/x", true, ReportedOutcome::worse),
        .processScope =
            DiagnosticProcessScope{.coverage = DiagnosticProcessScope::Coverage::selectedSameUserPIDs,
                                   .selectedPIDCount = 2,
                                   .readableProcessSamples = 16,
                                   .unavailableProcessSamples = 0,
                                   .statement =
                                       std::string(DiagnosticProcessScope::selectedSameUserPIDsStatement)},
    };
}

// An end before the start counts as no time at all: -3 seconds becomes 0, while 15.5 passes
// through unchanged.
TEST(DiagnosticCapture, DurationIsNeverNegative) {
    const Date t = Date::fromReference(1000);
    EXPECT_EQ((DiagnosticCapture{.startedAt = t, .endedAt = t.adding(15.5)}).duration(), 15.5);
    EXPECT_EQ((DiagnosticCapture{.startedAt = t, .endedAt = t}).duration(), 0);
    EXPECT_EQ((DiagnosticCapture{.startedAt = t, .endedAt = t.adding(-3)}).duration(), 0);
    // Any difference with NaN is NaN, and NaN compares false with every number. A clamp such as
    // std::max therefore gives 0 or NaN depending on the order of its operands, and this case pins
    // the result to 0.
    EXPECT_EQ((DiagnosticCapture{.startedAt = Date{std::numeric_limits<double>::quiet_NaN()}, .endedAt = t})
                  .duration(),
              0);
}

// Equality alone would not notice a change in the text format, so the text is also checked for a
// few properties that the reader would accept either way.
TEST(DiagnosticCapture, WrittenAndReadBackIsEqual) {
    const auto capture = fullCapture();
    const auto text = json::write(capture.toJson());
    EXPECT_EQ(json::decode<DiagnosticCapture>(json::parse(text)), capture);
    // The whole document has to stay on one line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Slashes are written escaped. JSON allows both forms, but the fixture comparison depends on
    // this one.
    EXPECT_NE(text.find(R"("name":"\/usr\/bin\/make")"), std::string::npos);
    // This is the largest unsigned 64-bit value. Passing it through a double would round it up to
    // 18446744073709551616, so it has to be written as an integer.
    EXPECT_NE(text.find(R"("swapUsedBytes":18446744073709551615)"), std::string::npos);
}

// Optional fields without a value produce no key at all, not a null. The keys come out in
// alphabetical order, and the exact string relies on that.
TEST(SystemSample, RequiredFieldsOnlyWriteThreeKeysAndReadBack) {
    const auto sample = bareSample(Date::fromReference(700000000.25));
    EXPECT_EQ(json::write(sample.toJson()),
              R"({"processes":[],"thermal":"nominal","timestamp":700000000.25})");
    EXPECT_EQ(json::decode<SystemSample>(json::parse(json::write(sample.toJson()))), sample);
}

// An empty list and a missing one are different values, so the writer must not drop the key just
// because the list is empty.
TEST(SystemSample, EmptyWorkloadListStaysDistinctFromAbsent) {
    auto sample = bareSample(Date::fromReference(1));
    sample.workloads = std::vector<RecordedWorkload>{};
    const auto text = json::write(sample.toJson());
    EXPECT_NE(text.find(R"("workloads":[])"), std::string::npos);
    const auto back = json::decode<SystemSample>(json::parse(text));
    ASSERT_TRUE(back.workloads.has_value());
    EXPECT_TRUE(back.workloads->empty());
    // Equality has to keep the two apart as well, or the round-trip tests could not detect a lost
    // empty list.
    EXPECT_NE(back, bareSample(Date::fromReference(1)));
}

TEST(DiagnosticCapture, AbsentContextIsLeftOut) {
    // With marker, followUp and processScope unset, four keys remain. An empty samples list is
    // still written because that key is required on reading.
    const DiagnosticCapture c{
        .startedAt = Date::fromReference(10), .endedAt = Date::fromReference(12), .samples = {}};
    // A date with a whole number of seconds is written with ".0", so 12 becomes 12.0.
    EXPECT_EQ(json::write(c.toJson()), R"({"endedAt":12.0,"isFixture":false,"samples":[],"startedAt":10.0})");
    // Reading is more lenient than writing: the integers 12 and 10 give the same dates as 12.0 and
    // 10.0.
    EXPECT_EQ(json::decode<DiagnosticCapture>(
                  json::parse(R"({"endedAt":12,"isFixture":false,"samples":[],"startedAt":10})")),
              c);
}

// Unknown keys are skipped whatever they contain, here a nested object. A null for an optional
// field reads as absent, whereas a null for a required one such as startedAt is refused in the
// malformed cases below.
TEST(SystemSample, ReadsThermalUnavailableAndIgnoresNewerKeys) {
    const auto s = json::decode<SystemSample>(json::parse(
        R"({"processes":[],"thermal":"unavailable","timestamp":5,"future":{"a":[1,2]},"usedCPUCores":null})"));
    EXPECT_EQ(s.thermal, ThermalCondition::unavailable);
    EXPECT_FALSE(s.usedCPUCores);
    // Stored texts match by exact case, so "Serious" gives no value instead of the nearest match.
    EXPECT_EQ(enumFromText<ThermalCondition>("serious"), ThermalCondition::serious);
    EXPECT_EQ(enumFromText<ThermalCondition>("Serious"), std::nullopt);
}

// JSON has no form for NaN or infinity. The write must throw, because any substitute text would
// either be unreadable or come back as a different reading.
TEST(SystemSample, ANonFiniteReadingFailsTheWrite) {
    auto sample = bareSample(Date::fromReference(1));
    sample.usedCPUCores = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(json::write(sample.toJson()), JsonEncodeError);
    auto capture = fullCapture();
    // The bad value sits deep inside the follow-up's baseline, to show that the check reaches
    // nested records. The chain of accesses works because the first baseline sample is a full one,
    // with an incident and at least one workload.
    capture.followUp->baseline.samples[0].incident->workloads[0].readBytesPerSecond = INFINITY;
    EXPECT_THROW(json::write(capture.toJson()), JsonEncodeError);
}

// Both changes are made in copies. If a copy shared its nested rows with the original, the edit
// would show in both and they would still compare equal.
TEST(SystemSample, EqualityLooksIntoNestedRows) {
    const auto a = fullSample(Date::fromReference(1));
    auto b = a;
    EXPECT_EQ(a, b);
    b.processes[0].cpuCores += 0.01;
    EXPECT_NE(a, b);
    auto c = a;
    // at(1) changes the second fan, so a comparison that stopped at the first element would fail
    // here.
    c.incident->hardware->fans->at(1).rpm = 0;
    EXPECT_NE(a, c);
}

// The evidence covers the ten seconds from 40 to 50, ending at the sample's own timestamp.
TEST(SystemSample, WithResponsivenessReplacesOnlyThatField) {
    const auto sample = fullSample(Date::fromReference(50));
    const ResponsivenessEvidence evidence(Date::fromReference(40), Date::fromReference(50), 10, 5, 0,
                                          std::nullopt, std::nullopt);
    const auto copy = sample.withResponsiveness(evidence);
    EXPECT_EQ(copy.responsiveness, evidence);
    // Putting the old value back and comparing whole records covers all the other fields at once,
    // including fields added to the comparison later.
    auto restored = copy;
    restored.responsiveness = sample.responsiveness;
    EXPECT_EQ(restored, sample);
}

// The process scope is dropped even when the new follow-up is empty, while the marker and the
// samples carry over.
TEST(DiagnosticCapture, WithFollowUpKeepsTheMarkerAndDropsTheScope) {
    const auto capture = fullCapture();
    const auto copy = capture.withFollowUp(std::nullopt);
    EXPECT_FALSE(copy.followUp);
    EXPECT_FALSE(copy.processScope);
    EXPECT_EQ(copy.marker, capture.marker);
    EXPECT_EQ(copy.samples, capture.samples);
    // Starting from the copy shows that a follow-up can also be attached to a capture that has
    // none.
    const auto again = copy.withFollowUp(capture.followUp);
    EXPECT_EQ(again.followUp, capture.followUp);
}

// Each row is parsed and decoded as a whole capture, and the expected path leads from the
// top-level object to the first key that fails, with list positions counted from 0.
TEST(DiagnosticCapture, MalformedDocumentsAreRefusedNamingTheKey) {
    // Used for the truncated row. The text before the samples is 55 characters long, so cutting at
    // 60 ends inside this sample's "processes" key.
    const std::string sample = R"({"processes":[],"thermal":"nominal","timestamp":1})";
    // The arguments are pasted in as raw JSON, so samples must bring its own brackets and extra
    // must begin with a comma.
    const auto capture = [&](const std::string& samples, const std::string& extra = "") {
        return R"({"endedAt":2,"isFixture":false,"startedAt":1,"samples":)" + samples + extra + "}";
    };
    // The fields follow a complete set of required keys and must begin with a comma. The added
    // text is then the only thing that can be refused.
    const auto withSample = [&](const std::string& fields) {
        return capture(R"([{"processes":[],"thermal":"nominal","timestamp":1)" + fields + "}]");
    };
    // The row is the inside of the processes list, so it may hold several rows separated by
    // commas. Putting validRow first moves the bad row to index 1, which shows that the path
    // counts rows.
    const auto withProcess = [&](const std::string& row) {
        return capture(R"([{"thermal":"nominal","timestamp":1,"processes":[)" + row + "]}]");
    };
    const std::string validRow = R"({"cpuCores":0.5,"id":1,"name":"a","parentID":0,"residentBytes":1})";
    // The brackets balance, so depth is the only reason to refuse this text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* label;
        std::string text;
        const char* path; // empty: the text is not JSON at all
    };
    // The number rows sit just past their limits: 2147483648 is one more than a signed 32-bit id
    // can hold, 9223372036854775808 one more than a signed 64-bit count, and 18446744073709551616
    // one more than an unsigned one. The list "[1,2]" parses but has no key to name, so its path
    // is empty too.
    const Case cases[] = {
        {"truncated", capture("[" + sample).substr(0, 60), ""},
        {"empty text", "", ""},
        {"NaN literal", withSample(R"(,"usedCPUCores":NaN)"), ""},
        {"overflowing number", withSample(R"(,"usedCPUCores":1e400)"), ""},
        {"not an object", "[1,2]", ""},
        {"missing isFixture", R"({"endedAt":2,"startedAt":1,"samples":[]})", "isFixture"},
        {"null startedAt", R"({"endedAt":2,"isFixture":false,"startedAt":null,"samples":[]})", "startedAt"},
        {"isFixture as text", R"({"endedAt":2,"isFixture":"false","startedAt":1,"samples":[]})", "isFixture"},
        {"date as text", R"({"endedAt":"2026-01-01","isFixture":false,"startedAt":1,"samples":[]})",
         "endedAt"},
        {"samples as object", capture("{}"), "samples"},
        // Refused while it is parsed, before any key is decoded.
        {"deeply nested samples", capture(deep), ""},
        {"sample without thermal", capture(R"([{"processes":[],"timestamp":1}])"), "samples[0].thermal"},
        {"unknown thermal text", capture(R"([{"processes":[],"thermal":"hot","timestamp":1}])"),
         "samples[0].thermal"},
        {"thermal as number", capture(R"([{"processes":[],"thermal":2,"timestamp":1}])"),
         "samples[0].thermal"},
        {"pid beyond 32 bits",
         withProcess(R"({"cpuCores":0,"id":2147483648,"name":"a","parentID":0,"residentBytes":1})"),
         "samples[0].processes[0].id"},
        {"negative resident bytes",
         withProcess(validRow + R"(,{"cpuCores":0,"id":1,"name":"a","parentID":0,"residentBytes":-1})"),
         "samples[0].processes[1].residentBytes"},
        {"fractional pid",
         withProcess(R"({"cpuCores":0,"id":1.5,"name":"a","parentID":0,"residentBytes":1})"),
         "samples[0].processes[0].id"},
        {"row without name", withProcess(R"({"cpuCores":0,"id":1,"parentID":0,"residentBytes":1})"),
         "samples[0].processes[0].name"},
        {"swap beyond 64 bits", withSample(R"(,"swapUsedBytes":18446744073709551616)"),
         "samples[0].swapUsedBytes"},
        {"negative swap", withSample(R"(,"swapUsedBytes":-5)"), "samples[0].swapUsedBytes"},
        {"disk free beyond signed 64 bits", withSample(R"(,"diskFreeBytes":9223372036854775808)"),
         "samples[0].diskFreeBytes"},
        {"optional reading as text", withSample(R"(,"usedCPUCores":"2")"), "samples[0].usedCPUCores"},
        {"memory without compressedBytes",
         withSample(R"(,"memory":{"fileBackedBytes":4,"freeBytes":1,"inactiveBytes":2,"wiredBytes":3})"),
         "samples[0].memory.compressedBytes"},
        {"workload without processCount",
         withSample(R"(,"workloads":[{"id":"w","name":"n","association":"a","cpuCores":1}])"),
         "samples[0].workloads[0].processCount"},
        {"incident workloads missing",
         withSample(
             R"(,"incident":{"logicalCPUs":1,"pressure":"Normal","readableProcesses":0,"unavailableProcesses":0,)"
             R"("scanSeconds":0,"newlyObservedProcesses":0,"noLongerObservedProcesses":0})"),
         "samples[0].incident.workloads"},
        {"unknown probe status",
         withSample(
             R"(,"responsiveness":{"heartbeatCount":0,"localEventCount":0,"windowEndedAt":1,"windowStartedAt":0,)"
             R"("appProbe":{"app":"A","date":1,"status":"slow","timeoutMilliseconds":250}})"),
         "samples[0].responsiveness.appProbe.status"},
        {"hardware fans not a list",
         withSample(R"(,"incident":{"logicalCPUs":1,"pressure":"Normal","workloads":[],)"
                    R"("readableProcesses":0,"unavailableProcesses":0,"scanSeconds":0,)"
                    R"("newlyObservedProcesses":0,"noLongerObservedProcesses":0,)"
                    R"("hardware":{"fans":{},"cpuSensorCount":0,"gpuSensorCount":0,"source":"s"}})"),
         "samples[0].incident.hardware.fans"},
        {"unknown coverage",
         capture("[]", R"(,"processScope":{"coverage":"all","readableProcessSamples":1,)"
                       R"("unavailableProcessSamples":0,"statement":"s"})"),
         "processScope.coverage"},
        {"marker without symptom", capture("[]", R"(,"marker":{"date":1})"), "marker.symptom"},
        {"unknown outcome text",
         capture(
             "[]",
             R"(,"followUp":{"baseline":{"startedAt":0,"endedAt":1,"samples":[],"isFixture":false},)"
             R"("task":"t","change":"Another change","changeDetail":"","sameTaskConfirmed":true,"outcome":"Great"})"),
         "followUp.outcome"},
        {"baseline sample broken",
         capture(
             "[]",
             R"(,"followUp":{"baseline":{"startedAt":0,"endedAt":1,"samples":[{"thermal":"fair"}],"isFixture":false},)"
             R"("task":"t","change":"Another change","changeDetail":"","sameTaskConfirmed":true,"outcome":"Felt worse"})"),
         "followUp.baseline.samples[0].timestamp"},
    };
    for (const auto& c : cases) {
        try {
            json::decode<DiagnosticCapture>(json::parse(c.text));
            // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the
            // remaining rows still run.
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const JsonDecodeError& e) {
            // Parse errors have to arrive as this type as well, with an empty path; another
            // exception type lands in the next handler and fails.
            EXPECT_EQ(e.path(), c.path) << c.label << ": " << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.label << ": unexpected error " << e.what();
        }
    }
}

// The fixture is a capture file as the capture command and the stores write it.
TEST(DiagnosticCapture, ReadsTheFixtureFileAndWritesItBackByteForByte) {
    std::string text = readFile(std::string(PV_FIXTURES_DIR) + "/records/capture.json");
    ASSERT_FALSE(text.empty());
    // The writer ends without a newline, while a file on disk may have one, so trailing newlines
    // are removed before the texts are compared.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const auto capture = json::decode<DiagnosticCapture>(json::parse(text));

    // Stops the test if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(capture.samples.size(), 2u);
    EXPECT_EQ(capture.duration(), 15.5);
    const auto& sample = capture.samples[0];
    EXPECT_EQ(sample.thermal, ThermalCondition::fair);
    EXPECT_EQ(sample.swapUsedBytes, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(sample.processes.at(0).name, "/usr/bin/make");
    // The largest id that still fits in 32 bits; one more is refused in the malformed cases.
    EXPECT_EQ(sample.processes.at(0).id, 2147483647);
    EXPECT_EQ(sample.incident->foreground->bundleID, "org.example/editor");
    EXPECT_EQ(sample.incident->hardware->fans->size(), 2u);
    EXPECT_EQ(sample.responsiveness->appProbe->status, AppResponseProbe::Status::replied);
    EXPECT_EQ(capture.samples[1], bareSample(capture.startedAt.adding(4)));
    EXPECT_EQ(capture.marker->symptom, "Typing lag");
    EXPECT_EQ(capture.followUp->change, ReportedChange::quit);
    EXPECT_EQ(capture.followUp->changeDetail, "Closed /tmp/x");
    EXPECT_EQ(capture.processScope->coverage, DiagnosticProcessScope::Coverage::selectedSameUserPIDs);
    // The single checks above point to the field that differs. This one covers the rest of the
    // record.
    EXPECT_EQ(capture, fullCapture());

    // Key order, escapes and number format in the fixture must all match the writer, so
    // reformatting that file breaks this test even if its values stay the same.
    EXPECT_EQ(json::write(capture.toJson()), text);
}

} // namespace
} // namespace pv
