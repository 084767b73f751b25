/*
 * Reads and writes JSON text on top of the Json library type and reports failures as the program's
 * own errors. Reading checks the nesting depth before the parser runs; writing refuses non-finite
 * numbers, then dumps, then escapes slashes if asked. The fail helpers throw with an empty path,
 * and JsonDecodeError::under puts the enclosing keys in front of it.
 */
#include "common/json.hpp"
#include "common/json_depth.hpp"

#include <cmath>

namespace pv {

// Returns a new error with the same reason. Key "a" gives "a.b" for the path "b", "a[2]" for "[2]"
// since an index takes no dot, and plain "a" for an empty path.
JsonDecodeError JsonDecodeError::under(std::string_view key) const {
    std::string p(key);
    if (!path_.empty()) {
        if (path_.front() != '[') p += '.';
        p += path_;
    }
    return JsonDecodeError(std::move(p), reason_);
}

namespace json {
namespace {

// Walks the whole value before anything is dumped, because the library would write NaN or an
// infinity as null without an error.
void checkFinite(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_float:
        if (!std::isfinite(value.get<double>()))
            throw JsonEncodeError("a number that is not finite cannot be written");
        break;
    case Json::value_t::object:
    case Json::value_t::array:
        for (const auto& e : value)
            checkFinite(e);
        break;
    default:
        break;
    }
}

// Outside strings JSON text has no "/", so every slash in the output belongs to a string.
std::string escapeSlashes(std::string text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "a number";
    }
}

std::string dump(const Json& value, int indent, Slash slash) {
    checkFinite(value);
    // Non-ASCII text stays as it is, and invalid UTF-8 is replaced by U+FFFD where the library
    // would otherwise throw.
    std::string text = value.dump(indent, ' ', false, Json::error_handler_t::replace);
    return slash == Slash::escaped ? escapeSlashes(std::move(text)) : text;
}

} // namespace

// Counts open brackets outside strings without checking that they match; that is left to the
// parser. A depth of exactly maximumDepth still passes.
void refuseDeepNesting(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i; // the escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maximumDepth)
                throw JsonDecodeError("", "the text nests deeper than " + std::to_string(maximumDepth) + " levels");
            break;
        case ']':
        case '}':
            // A stray closing bracket must not wrap the unsigned depth below zero, which would
            // make the next check meaningless.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
}

Json parse(std::string_view text) {
    refuseDeepNesting(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw JsonDecodeError("", std::string("the text is not valid JSON (") + e.what() + ")");
    }
}

std::string write(const Json& value, Slash slash) {
    // An indent of -1 puts everything on one line.
    return dump(value, -1, slash);
}

std::string writePretty(const Json& value, Slash slash) {
    return dump(value, 2, slash);
}

void expectObject(const Json& value) {
    if (!value.is_object()) failType(value, "an object");
}

void failType(const Json& value, std::string_view expected) {
    throw JsonDecodeError("", "expected " + std::string(expected) + ", found " + describe(value));
}

void failRange(const Json& value, std::string_view field) {
    throw JsonDecodeError("",
                          "the number " + value.dump() + " is out of range for this " + std::string(field));
}

} // namespace json
} // namespace pv
