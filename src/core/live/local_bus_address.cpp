/*
 * Turns the text of one D-Bus address into a socket kind and a decoded name, and turns that pair
 * back into text. parse() rejects on whole-text checks first, then walks the comma-separated
 * key=value pairs, decoding each value with unescape() before testing it. address() starts from
 * the decoded name alone and escapes it afresh, so the peer's own spelling and its other keys do
 * not reach the output.
 */
#include "live/local_bus_address.hpp"

#include <fmt/format.h>

namespace pv {
namespace {

// A socket address holds at most 108 bytes; a path also needs its terminating zero.
constexpr std::size_t socketNameCap = 107;
constexpr std::size_t addressCap = 4096;

// The bytes D-Bus addresses may carry unescaped.
bool plain(unsigned char c) {
    // The ranges are spelled out so that the answer does not depend on the locale, as isalnum()
    // would.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == '/' || c == '.' || c == '\\' || c == '*';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view value, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must lie inside the value: in "a%2" the sign is at 1 and 1 + 2 reaches the
        // size 3, so it is refused.
        if (i + 2 >= value.size()) return false;
        const int high = hexValue(value[i + 1]), low = hexValue(value[i + 2]);
        if (high < 0 || low < 0) return false;
        // "%2f" gives 2 * 16 + 15 = 47, the slash.
        out += static_cast<char>(high * 16 + low);
        // Steps over the digits, so decoded text is not decoded again: "%2541" becomes "%41".
        i += 2;
    }
    return true;
}

// A piece of the peer's text, quoted in a reason: only plain characters, and few of them.
std::string shown(std::string_view piece) {
    std::string out;
    // The cut comes before the filter, so the result may be shorter than 32 characters, or empty.
    for (const char c : piece.substr(0, 32))
        if (c != '\\' && c != '*' && plain(static_cast<unsigned char>(c))) out += c;
    return out;
}

} // namespace

std::string LocalBusAddress::address() const {
    std::string out = kind == Kind::path ? "unix:path=" : "unix:abstract=";
    for (const char c : name) {
        if (plain(static_cast<unsigned char>(c)))
            out += c;
        else
            out += fmt::format("%{:02x}", static_cast<unsigned char>(c));
    }
    return out;
}

Expected<LocalBusAddress, std::string> LocalBusAddress::parse(std::string_view text) {
    if (text.empty()) return Unexpected(std::string("is empty"));
    if (text.size() > addressCap) return Unexpected(std::string("is too long"));
    if (text.find(';') != std::string_view::npos) return Unexpected(std::string("names more than one bus"));
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || text.substr(0, colon) != "unix")
        return Unexpected(std::string("is not a local socket (") +
                          shown(text.substr(0, colon)) + ":)");
    LocalBusAddress result;
    bool named = false;
    std::string_view rest = text.substr(colon + 1);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        // A trailing comma leaves an empty rest and ends the loop, while an empty pair between two
        // commas has no '=' and is refused.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) return Unexpected(std::string("is malformed"));
        const std::string_view key = pair.substr(0, equals);
        std::string value;
        // Decoding precedes the key test, so a bad escape in a guid also refuses the address.
        if (!unescape(pair.substr(equals + 1), value)) return Unexpected(std::string("is malformed"));
        if (key == "guid") continue;
        if (key != "path" && key != "abstract")
            return Unexpected(std::string("is not a plain local socket (") + shown(key) + "=)");
        // One flag serves both keys, so a path followed by an abstract name is refused, as is an
        // exact repeat.
        if (named) return Unexpected(std::string("names more than one socket"));
        // Tested on the decoded bytes: "%00" shows up as a zero only here, and an escaped byte
        // counts once towards the length.
        if (value.empty() || value.size() > socketNameCap || value.find('\0') != std::string::npos)
            return Unexpected(std::string("names no usable socket"));
        if (key == "path" && value.front() != '/') return Unexpected(std::string("names a relative socket path"));
        result.kind = key == "path" ? Kind::path : Kind::abstract;
        result.name = std::move(value);
        named = true;
    }
    if (!named) return Unexpected(std::string("names no socket"));
    return result;
}

} // namespace pv
