/*
 * Checks the JSON layer with a small record that has an integer, an optional, an enum and a list
 * of strings. Row::toJson builds an object that json::write turns into text; json::parse and
 * json::decode lead back to a Row through its fromJson. Failures are exceptions: JsonEncodeError
 * when writing, and JsonDecodeError when reading, which carries the path of the offending key.
 */
#include "common/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

enum class Colour { red, deepBlue };

} // namespace

// A specialization must stand in a namespace that encloses its template, so the unnamed namespace
// is closed before it and reopened after. The text is free to differ from the enumerator's name.
template <> struct JsonEnumTable<Colour> {
    static constexpr std::array entries{std::pair{Colour::red, std::string_view("red")},
                                        std::pair{Colour::deepBlue, std::string_view("Deep blue")}};
};

namespace {

struct Row {
    std::int32_t id = 0;
    std::optional<double> share;
    Colour colour = Colour::red;
    std::vector<std::string> tags;
    bool operator==(const Row&) const = default;

    Json toJson() const {
        Json j = Json::object();
        json::put(j, "id", id);
        // An empty optional adds no key at all, rather than a null.
        json::putOptional(j, "share", share);
        json::put(j, "colour", colour);
        json::put(j, "tags", tags);
        return j;
    }
    static Row fromJson(const Json& j) {
        // Braced initializers run left to right, so with several bad fields the first in member
        // order is the one reported.
        return Row{json::require<std::int32_t>(j, "id"), json::optional<double>(j, "share"),
                   json::require<Colour>(j, "colour"), json::require<std::vector<std::string>>(j, "tags")};
    }
};

TEST(Json, WritesCompactSortedWithEscapedSlashesAndNoAbsentOptionals) {
    // Keys come out sorted although id is put first. The control character is escaped, while é
    // stays as UTF-8.
    Row row{7, std::nullopt, Colour::deepBlue, {"a/b", "line\nbreak", "\x01", "é"}};
    EXPECT_EQ(json::write(row.toJson()),
              "{\"colour\":\"Deep blue\",\"id\":7,\"tags\":[\"a\\/b\",\"line\\nbreak\",\"\\u0001\",\"é\"]}");
    EXPECT_EQ(json::write(Json("a/b"), json::Slash::plain), "\"a/b\"");
}

TEST(Json, RoundTripsARecord) {
    Row row{-3, 0.25, Colour::red, {}};
    EXPECT_EQ(json::decode<Row>(json::parse(json::write(row.toJson()))), row);
}

TEST(Json, NonFiniteNumbersFailTheWrite) {
    // JSON has no notation for NaN or infinity.
    Row row{1, std::numeric_limits<double>::quiet_NaN(), Colour::red, {}};
    EXPECT_THROW(json::write(row.toJson()), JsonEncodeError);
    row.share = INFINITY;
    EXPECT_THROW(json::write(Json::array({row.toJson()})), JsonEncodeError);
}

TEST(Json, RefusesBadDocumentsNamingTheKey) {
    struct Case {
        const char* text;
        const char* path;
    };
    // Each text has a single fault, so the path is unambiguous. List positions count from 0: the 3
    // after "x" is tags[1].
    const Case cases[] = {
        {R"({"colour":"red","tags":[]})", "id"},                       // missing
        {R"({"id":null,"colour":"red","tags":[]})", "id"},             // null
        {R"({"id":"7","colour":"red","tags":[]})", "id"},              // wrong type
        {R"({"id":2147483648,"colour":"red","tags":[]})", "id"},       // out of range
        {R"({"id":1.5,"colour":"red","tags":[]})", "id"},              // not whole
        {R"({"id":1,"colour":"green","tags":[]})", "colour"},          // unknown enum text
        {R"({"id":1,"colour":"red","tags":["x",3]})", "tags[1]"},      // element type
        {R"({"id":1,"colour":"red","tags":[],"share":"x"})", "share"}, // present optional must be valid
    };
    for (const auto& c : cases) {
        try {
            json::decode<Row>(json::parse(c.text));
            // Reached only if nothing was thrown.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.path(), c.path) << c.text;
        }
    }
    // Broken text already fails in parse, whereas a well-formed array fails in decode, because Row
    // needs an object.
    EXPECT_THROW(json::parse(R"({"id":1,)"), JsonDecodeError);
    EXPECT_THROW(json::decode<Row>(json::parse("[]")), JsonDecodeError);
}

TEST(Json, IgnoresUnknownKeysAndReadsNullOptionalAsEmpty) {
    // 3.0 is whole, so it fits an integer field, unlike the 1.5 refused above.
    auto row = json::decode<Row>(json::parse(R"({"id":3.0,"colour":"red","tags":[],"share":null,"new":1})"));
    EXPECT_EQ(row.id, 3);
    EXPECT_FALSE(row.share);
}

TEST(Json, IntegerRanges) {
    // The largest value of the type must survive exactly; a detour through double would round it
    // to 2^64.
    EXPECT_EQ(json::decode<std::uint64_t>(json::parse("18446744073709551615")), UINT64_MAX);
    EXPECT_THROW(json::decode<std::uint64_t>(json::parse("-1")), JsonDecodeError);
    EXPECT_EQ(json::decode<std::int64_t>(json::parse("-9223372036854775808")), INT64_MIN);
    EXPECT_THROW(json::decode<std::int64_t>(json::parse("9223372036854775808")), JsonDecodeError);
    EXPECT_THROW(json::decode<std::int32_t>(json::parse("1e300")), JsonDecodeError);
    EXPECT_THROW(json::decode<bool>(json::parse("1")), JsonDecodeError);
}

} // namespace
} // namespace pv
