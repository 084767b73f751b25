/*
 * Checks profile_readers::speedscope on JSON assembled from P, document() and repeated(), with
 * message() reporting the refusal text or acceptance. The expected texts show the stages: decoding
 * and document limits first, then, profile by profile, the profile's own fields, the running
 * number of samples, and the samples themselves. Several cases hold two faults at once to fix
 * which one is reported. The last tests look at accepted documents and the threads, names, units
 * and stacks made from them.
 */
#include "exchange/profile_importer.hpp"
#include "exchange/profile_readers.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace pv {
namespace {

// Covers malformed JSON, missing or wrongly typed fields, and too many or no profiles.
constexpr std::string_view unsupported = "Supported JSON is sampled speedscope format. Firefox/samply, "
                                         "Instruments and native Perfetto files require "
                                         "conversion; they are not silently approximated.";
// Covers a profile that decodes but has the wrong type or unit, an end before its start, or
// unequal numbers of samples and weights.
constexpr std::string_view invalidProfile =
    "Each profile must contain valid sampled stacks and time/arbitrary "
    "weights. Allocation and evented profiles are not supported.";
constexpr std::string_view invalidSample = "Invalid stack index, depth or weight.";
constexpr std::string_view tooMany = "Too many stack observations.";

// One profile object; each field is raw JSON text and may be overridden.
struct P {
    std::string type = R"("sampled")";
    std::string name = R"("Worker")";
    std::string unit = R"("milliseconds")";
    std::string startValue = "0";
    std::string endValue = "10";
    // The indices 0 and 1 fit the two frames that document() supplies by default, and there are as
    // many weights as samples. A test that overrides one of the lists has to keep both rules to
    // stay valid.
    std::string samples = "[[0,1],[1]]";
    std::string weights = "[3,4]";

    std::string json() const {
        // Doubled braces are how fmt writes a literal brace; each single pair takes a field.
        return fmt::format(R"({{"type":{},"name":{},"unit":{},"startValue":{},"endValue":{},"samples":{},)"
                           R"("weights":{}}})",
                           type, name, unit, startValue, endValue, samples, weights);
    }
};

// Without profiles the list is still written, as an empty array, so that case tests the count and
// not a missing key.
std::string document(const std::vector<P>& profiles, std::string frames = R"([{"name":"a"},{"name":"b"}])") {
    std::string list;
    for (const auto& p : profiles)
        list += (list.empty() ? "" : ",") + p.json();
    return R"({"shared":{"frames":)" + frames + R"(},"profiles":[)" + list + "]}";
}

std::string message(const std::string& json) {
    try {
        profile_readers::speedscope(json);
    } catch (const ProfileImportError& e) {
        return e.what();
    }
    return "(accepted)";
}

// The result is itself a JSON array, so it can serve as a list of frames, samples or weights, or
// as one deep sample inside another list. A count of 0 gives "[]".
std::string repeated(std::string_view item, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + std::string(item);
    return "[" + out + "]";
}

TEST(SpeedscopeReader, RefusesWhatItCannotDecodeOrThatPassesTheDocumentLimits) {
    const auto missingKey = [](std::string key) {
        std::string doc = document({P{}});
        const auto at = doc.find("\"" + key + "\":");
        const auto end = doc.find_first_of(",}", doc.find(':', at));
        return doc.erase(at, end - at + 1);
    };
    // The limits are probed one step outside: 129 profiles and 100,001 frames. The frames are
    // empty objects, which decode well, so their number alone is at fault. The large index is 2 to
    // the power of 64, one more than an unsigned 64-bit integer holds, and 1e400 is beyond the
    // range of a double.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"not json", "{"},
        {"trailing text", document({P{}}) + " x"},
        {"top level array", "[" + document({P{}}) + "]"},
        {"no profiles", document({})},
        {"129 profiles", document(std::vector<P>(129))},
        {"100,001 frames", document({P{}}, repeated("{}", 100'001))},
        {"missing shared", R"({"profiles":[)" + P{}.json() + "]}"},
        {"missing type", missingKey("type")},
        {"missing unit", missingKey("unit")},
        {"missing startValue", missingKey("startValue")},
        {"missing weights", missingKey("weights")},
        {"null type", document({P{.type = "null"}})},
        {"numeric unit", document({P{.unit = "3"}})},
        {"frame name a number", document({P{}}, R"([{"name":1}])")},
        {"frame not an object", document({P{}}, R"(["a"])")},
        {"fractional index", document({P{.samples = "[[0.5],[1]]"}})},
        {"index beyond 64 bits", document({P{.samples = "[[18446744073709551616],[1]]"}})},
        {"sample not a list", document({P{.samples = "[0,1]"}})},
        {"string weight", document({P{.weights = R"([3,"4"])"}})},
        {"weight overflows a double", document({P{.weights = "[3,1e400]"}})},
    };
    for (const auto& [what, json] : cases)
        EXPECT_EQ(message(json), unsupported) << what;

    // Exactly at the limits is fine.
    EXPECT_EQ(message(document(std::vector<P>(128))), "(accepted)");
    EXPECT_EQ(message(document({P{}}, repeated("{}", 100'000))), "(accepted)");
}

TEST(SpeedscopeReader, ChecksEachProfileInDocumentOrder) {
    // The largest weight is 1e15, so 2e15 is refused, and -0.0 passes because it is not below
    // zero. The depth cases repeat frame 0, which shows that a frame may recur in one stack: 512
    // entries pass and 513 do not. Fields are judged before samples, hence the two different
    // messages.
    const std::vector<std::pair<P, std::string_view>> cases{
        {P{.type = R"("evented")"}, invalidProfile},
        {P{.type = R"("Sampled")"}, invalidProfile},
        {P{.unit = R"("bytes")"}, invalidProfile},
        {P{.startValue = "5", .endValue = "4"}, invalidProfile},
        {P{.weights = "[3]"}, invalidProfile},
        {P{.weights = "[-1,4]"}, invalidSample},
        {P{.weights = "[2e15,4]"}, invalidSample},
        {P{.samples = "[[0,2],[1]]"}, invalidSample},  // index equal to the number of frames
        {P{.samples = "[[0,-1],[1]]"}, invalidSample}, // a negative index decodes, then fails
        {P{.samples = "[" + repeated("0", 513) + ",[1]]"}, invalidSample}, // deeper than 512 frames
        {P{.samples = "[" + repeated("0", 512) + ",[1]]"}, "(accepted)"},
        {P{.samples = "[[0],[1]]", .weights = "[1e15,-0.0]"}, "(accepted)"},
        {P{.samples = "[[0,1.0],[1e0]]"}, "(accepted)"}, // whole numbers in any notation
    };
    for (const auto& [p, expected] : cases)
        EXPECT_EQ(message(document({p})), expected) << p.json();

    // The first failing profile decides, even when a later one fails differently.
    EXPECT_EQ(message(document({P{.weights = "[-1,4]"}, P{.type = R"("evented")"}})), invalidSample);
    // The same two faults in reverse order give the other message, so position decides and not the
    // kind of fault.
    EXPECT_EQ(message(document({P{.type = R"("evented")"}, P{.weights = "[-1,4]"}})), invalidProfile);
}

// These profiles have no samples or weights, yet must not be refused as undecodable: the type is
// recognised first, and the reader gives the message that names evented profiles. Type and unit
// are still decoded, so a numeric unit or a missing type gives the general message.
TEST(SpeedscopeReader, RefusesEventedProfilesAsSpeedscopeWritesThemWithTheProfileCheck) {
    // The shape speedscope's own export writes: events in place of samples and weights.
    const std::string evented =
        R"({"type":"evented","name":"Main Thread","unit":"milliseconds","startValue":0,"endValue":12,)"
        R"("events":[{"type":"O","frame":0,"at":0},{"type":"O","frame":1,"at":2},)"
        R"({"type":"C","frame":1,"at":9},{"type":"C","frame":0,"at":12}]})";
    const auto file = [](const std::string& profiles) {
        return R"({"$schema":"https://www.speedscope.app/file-format-schema.json",)"
               R"("shared":{"frames":[{"name":"a"},{"name":"b"}]},"profiles":[)" +
               profiles + R"(],"name":"trace","activeProfileIndex":0,"exporter":"speedscope@1.25.0"})";
    };
    EXPECT_EQ(message(file(evented)), invalidProfile);
    // The first profile is valid, so the second one supplies the refusal.
    EXPECT_EQ(message(file(P{}.json() + "," + evented)), invalidProfile);
    // An evented profile still has to be a well-formed profile object.
    EXPECT_EQ(message(file(R"({"type":"evented","unit":5})")), unsupported);
    EXPECT_EQ(message(file(R"({"name":"no type"})")), unsupported);
}

TEST(SpeedscopeReader, CountsObservationsOverTheWholeDocumentBeforeLookingAtAProfilesSamples) {
    // Two such profiles make 100,000 + 100,000 = 200,000 observations, exactly the limit. Zero
    // weights count here although they never become stacks.
    const std::string full = repeated("[0]", 100'000);
    const std::string zeros = repeated("0", 100'000);
    // 200,000 samples in two profiles, zero weights included, pass.
    EXPECT_EQ(message(document({P{.samples = full, .weights = zeros}, P{.samples = full, .weights = zeros}})),
              "(accepted)");
    // One more is refused before its bad index is seen; a bad index in an earlier profile wins.
    const P extra{.samples = "[[9]]", .weights = "[1]"};
    // The third profile raises the total to 200,001. Its index 9 is also out of range with two
    // frames, but the count is checked before its samples are.
    EXPECT_EQ(message(document(
                  {P{.samples = full, .weights = zeros}, P{.samples = full, .weights = zeros}, extra})),
              tooMany);
    // Here the total would be 200,001 too, but the first profile is finished before the second is
    // counted, so its bad index is reported.
    EXPECT_EQ(message(document({P{.samples = "[[9]]", .weights = "[1]"},
                                P{.samples = repeated("[0]", 200'000), .weights = repeated("0", 200'000)}})),
              invalidSample);
}

TEST(SpeedscopeReader, BuildsThreadsFromNamesUnitsAndNonZeroSamples) {
    // Frame 1 has a null name and frame 2 has none; both are allowed, unlike a number. In a raw
    // string the \n reaches the JSON parser as an escape and becomes a real newline, which the
    // reader then removes from the name.
    const std::string frames = R"([{"name":"main"},{"name":null},{},{"name":"line\nbreak","file":"x.c"}])";
    const ImportedProfile profile = profile_readers::speedscope(document(
        {P{.name = "null", .unit = R"("seconds")", .samples = "[[0,1,2],[],[3]]", .weights = "[0,2,1.5]"},
         P{.name = R"("Main Thread")", .unit = R"("milliseconds")", .samples = "[]", .weights = "[]"},
         P{.unit = R"("none")"}, P{.unit = R"("seconds")"}},
        frames));
    // Units are listed once each in alphabetical order, although "seconds" comes first in the
    // document and occurs twice.
    EXPECT_EQ(profile.unit, "milliseconds, none, seconds");
    ASSERT_EQ(profile.threads.size(), 4u);
    const ImportedThread& first = profile.threads[0];
    // A null profile name is accepted and replaced by this text.
    EXPECT_EQ(first.name, "Thread role unavailable");
    EXPECT_EQ(first.unit, "seconds");
    // Of the three samples the first weighs 0 and is dropped; those weighing 2 and 1.5 remain.
    ASSERT_EQ(first.stacks.size(), 2u);
    EXPECT_EQ(first.stacks[0].frames(), std::vector<std::string>{}); // an empty sample is a stack
    EXPECT_EQ(first.stacks[0].weight(), 2);
    EXPECT_EQ(first.stacks[1].frames(), std::vector<std::string>{"linebreak"});
    // A profile whose samples all weigh nothing, or that has none, is a thread without stacks.
    EXPECT_TRUE(profile.threads[1].isMain);
    EXPECT_TRUE(profile.threads[1].stacks.empty());

    const ImportedProfile unnamed =
        profile_readers::speedscope(document({P{.samples = "[[1,2]]", .weights = "[1]"}}, frames));
    EXPECT_EQ(unnamed.threads[0].stacks[0].frames(),
              (std::vector<std::string>{"Symbol unavailable", "Symbol unavailable"}));
}

TEST(SpeedscopeReader, IgnoresUnknownKeysAtEveryLevel) {
    // The "samples" text inside "extra" is a decoy: matching keys at the wrong depth would replace
    // the real list. Start and end are both 0, which is allowed, since only an end before the
    // start is refused.
    const std::string json =
        R"({"$schema":"x","exporter":{"deep":[[{"a":[1,{"b":null}]}]]},"shared":{"frames":[{"name":"f","line":)"
        R"(3,"col":[1]}],"other":true},"profiles":[{"type":"sampled","unit":"none","startValue":0,)"
        R"("endValue":0,"samples":[[0]],"weights":[1],"extra":{"samples":"not these"}}],"activeProfileIndex":0})";
    const ImportedProfile profile = profile_readers::speedscope(json);
    ASSERT_EQ(profile.threads.size(), 1u);
    EXPECT_EQ(profile.threads[0].stacks[0].frames(), std::vector<std::string>{"f"});
}

} // namespace
} // namespace pv
