#pragma once

// The strict JSON layer every stored or exchanged record is coded with.
//
// Reading: unknown keys are ignored; a missing required key, null in a required key, a value of the wrong
// type, a number outside its field's range or an unknown enumeration text fails the whole document with a
// JsonDecodeError that names the key path. Optional keys that are missing or null read as empty.
// Writing: absent optionals are left out, keys are sorted (nlohmann's default object is ordered by key),
// output is compact, and a number that is not finite fails the write with a JsonEncodeError.
//
// A record opts in with two members:
//     Json toJson() const;
//     static T fromJson(const Json& object);   // may assume nothing about `object`
// An enumeration opts in by specialising JsonEnumTable<E> with a `static constexpr entries` array of
// {case, "text"} pairs; the same table serves display code.

#include "common/date.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pv {

using Json = nlohmann::json;

class JsonDecodeError : public std::runtime_error {
public:
    JsonDecodeError(std::string path, std::string reason)
        : std::runtime_error(path.empty() ? reason : path + ": " + reason), path_(std::move(path)),
          reason_(std::move(reason)) {}

    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

    // The same error one level further out: "key" + "." + inner path (or "[i]" for list elements).
    JsonDecodeError under(std::string_view key) const;

private:
    std::string path_;
    std::string reason_;
};

class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class E>
struct JsonEnumTable; // specialise: static constexpr std::array<std::pair<E, std::string_view>, N> entries

template <class E>
concept JsonEnum = std::is_enum_v<E> && requires {
    JsonEnumTable<E>::entries;
};

template <class E>
requires JsonEnum<E>
constexpr std::string_view enumText(E value) {
    for (const auto& [c, text] : JsonEnumTable<E>::entries)
        if (c == value) return text;
    return {};
}

template <class E>
requires JsonEnum<E>
constexpr std::optional<E> enumFromText(std::string_view text) {
    for (const auto& [c, t] : JsonEnumTable<E>::entries)
        if (t == text) return c;
    return std::nullopt;
}

// Every case of an enumeration in the order of its table (its declaration order).
template <class E>
requires JsonEnum<E>
constexpr auto enumCases() {
    std::array<E, JsonEnumTable<E>::entries.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = JsonEnumTable<E>::entries[i].first;
    return cases;
}

template <class T> struct JsonCoding;

template <class T>
concept JsonRecord = requires(const T& t, const Json& j) {
    { t.toJson() } -> std::convertible_to<Json>;
    { T::fromJson(j) } -> std::same_as<T>;
};

namespace json {

// How a forward slash inside strings is written. The stores and the capture file escape it as "\/".
enum class Slash { escaped, plain };

// Parses text; malformed or too deep text (json_depth.hpp) throws JsonDecodeError with an empty path.
Json parse(std::string_view text);

// Compact text with sorted keys; throws JsonEncodeError when a number is not finite.
std::string write(const Json& value, Slash slash = Slash::escaped);

// Indented text (two spaces per level) for exported documents; same number rule.
std::string writePretty(const Json& value, Slash slash = Slash::escaped);

// Throws JsonDecodeError (empty path) unless `value` is an object.
void expectObject(const Json& value);

template <class T> Json encode(const T& value) {
    return JsonCoding<T>::encode(value);
}

// Decodes one value; errors carry the path below this value.
template <class T> T decode(const Json& value) {
    return JsonCoding<T>::decode(value);
}

// A required key: missing or null fails.
template <class T> T require(const Json& object, std::string_view key) {
    expectObject(object);
    const auto it = object.find(key);
    if (it == object.end()) throw JsonDecodeError(std::string(key), "required key is missing");
    if (it->is_null()) throw JsonDecodeError(std::string(key), "required key is null");
    try {
        return JsonCoding<T>::decode(*it);
    } catch (const JsonDecodeError& e) {
        throw e.under(key);
    }
}

// An optional key: missing or null reads as empty; a present value must still be valid.
template <class T> std::optional<T> optional(const Json& object, std::string_view key) {
    expectObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return JsonCoding<T>::decode(*it);
    } catch (const JsonDecodeError& e) {
        throw e.under(key);
    }
}

// Writes `value` under `key`.
template <class T> void put(Json& object, std::string_view key, const T& value) {
    object[std::string(key)] = JsonCoding<T>::encode(value);
}

// Writes `value` under `key` only when it is present.
template <class T> void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = JsonCoding<T>::encode(*value);
}

[[noreturn]] void failType(const Json& value, std::string_view expected);
[[noreturn]] void failRange(const Json& value, std::string_view field);

template <class I> I decodeInteger(const Json& value, std::string_view name) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) failRange(value, name);
        return static_cast<I>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (v < 0) failRange(value, name);
            if (static_cast<std::uint64_t>(v) > std::numeric_limits<I>::max()) failRange(value, name);
        } else {
            if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
                failRange(value, name);
        }
        return static_cast<I>(v);
    }
    if (value.is_number_float()) {
        // A whole number written with a fraction part ("3.0") is still that integer.
        const double d = value.get<double>();
        const double limit = std::ldexp(1.0, std::numeric_limits<I>::digits);
        const double lowest = std::is_signed_v<I> ? -limit : 0.0;
        if (!(d == std::trunc(d)) || d < lowest || d >= limit) failRange(value, name);
        return static_cast<I>(d);
    }
    failType(value, "an integer");
}

} // namespace json

template <> struct JsonCoding<bool> {
    static Json encode(bool v) { return v; }
    static bool decode(const Json& v) {
        if (!v.is_boolean()) json::failType(v, "a boolean");
        return v.get<bool>();
    }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct JsonCoding<I> {
    static Json encode(I v) { return v; }
    static I decode(const Json& v) { return json::decodeInteger<I>(v, "integer"); }
};

template <> struct JsonCoding<double> {
    static Json encode(double v) { return v; }
    static double decode(const Json& v) {
        if (!v.is_number()) json::failType(v, "a number");
        return v.get<double>();
    }
};

template <> struct JsonCoding<std::string> {
    static Json encode(const std::string& v) { return v; }
    static std::string decode(const Json& v) {
        if (!v.is_string()) json::failType(v, "a string");
        return v.get<std::string>();
    }
};

// Dates are numbers of seconds since 2001-01-01 UTC.
template <> struct JsonCoding<Date> {
    static Json encode(Date v) { return v.secondsSinceReference; }
    static Date decode(const Json& v) {
        if (!v.is_number()) json::failType(v, "a date (number of seconds)");
        return Date{v.get<double>()};
    }
};

template <class T> struct JsonCoding<std::vector<T>> {
    static Json encode(const std::vector<T>& list) {
        Json out = Json::array();
        for (const auto& e : list)
            out.push_back(JsonCoding<T>::encode(e));
        return out;
    }
    static std::vector<T> decode(const Json& v) {
        if (!v.is_array()) json::failType(v, "an array");
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            try {
                out.push_back(JsonCoding<T>::decode(v[i]));
            } catch (const JsonDecodeError& e) {
                throw e.under("[" + std::to_string(i) + "]");
            }
        }
        return out;
    }
};

template <class E>
requires JsonEnum<E>
struct JsonCoding<E> {
    static Json encode(E v) { return std::string(enumText(v)); }
    static E decode(const Json& v) {
        if (!v.is_string()) json::failType(v, "a string");
        const auto text = v.get_ref<const std::string&>();
        if (auto c = enumFromText<E>(text)) return *c;
        throw JsonDecodeError("", "unknown value \"" + text + "\"");
    }
};

template <class T>
requires JsonRecord<T>
struct JsonCoding<T> {
    static Json encode(const T& v) { return v.toJson(); }
    static T decode(const Json& v) {
        json::expectObject(v);
        return T::fromJson(v);
    }
};

} // namespace pv
