#include "investigations/shell_profile_parser.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <unordered_set>

namespace pv {
namespace {

constexpr std::size_t rowFields = 9;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the line break at `at`, 0 when none starts there: LF, VT, FF, CR (CRLF counts once), and
// U+0085, U+2028 and U+2029 in their UTF-8 forms.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (byte == '\n' || byte == '\v' || byte == '\f') return 1;
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return 2;
    if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0xA8 || last == 0xA9) return 3;
    }
    return 0;
}

// The line's fields, split at runs of Unicode white space; stops early once there are more than nine, since
// such a line is no row anyway. Bytes that are not UTF-8 belong to a field.
std::size_t splitFields(std::string_view line, std::array<std::string_view, rowFields + 1>& fields) {
    std::size_t count = 0;
    std::size_t start = std::string_view::npos;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto length = static_cast<std::int32_t>(line.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space) {
            if (start != std::string_view::npos) {
                fields[count++] = line.substr(start, static_cast<std::size_t>(at) - start);
                start = std::string_view::npos;
                if (count > rowFields) return count;
            }
        } else if (start == std::string_view::npos) {
            start = static_cast<std::size_t>(at);
        }
    }
    if (start != std::string_view::npos) fields[count++] = line.substr(start);
    return count;
}

bool isNameByte(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_' ||
           c == ':';
}

bool validName(std::string_view name) {
    return !name.empty() && name.size() <= ShellProfileParser::maximumNameBytes &&
           std::all_of(name.begin(), name.end(), isNameByte);
}

// The C locale, so a decimal point is a point whatever the user's locale says.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

bool ShellProfileParser::parseInteger(std::string_view field, std::int64_t& value) {
    if (field.empty()) return false;
    const bool negative = field.front() == '-';
    if (field.front() == '+' || negative) field.remove_prefix(1);
    if (field.empty() || !std::all_of(field.begin(), field.end(), isDigit)) return false;
    // Parsed with its sign, so the most negative value fits.
    std::string digits = negative ? "-" : "";
    digits.append(field);
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (error != std::errc{} || end != digits.data() + digits.size()) return false;
    value = parsed;
    return true;
}

bool ShellProfileParser::parseFiniteNumber(std::string_view field, double& value) {
    // The grammar first: [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits].
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t& at) {
        const std::size_t start = at;
        while (at < field.size() && isDigit(field[at]))
            ++at;
        return at - start;
    };
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    std::size_t mantissaDigits = digitsFrom(i);
    if (i < field.size() && field[i] == '.') {
        ++i;
        mantissaDigits += digitsFrom(i);
    }
    if (mantissaDigits == 0) return false;
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
        if (digitsFrom(i) == 0) return false;
    }
    if (i != field.size()) return false;
    // Then the conversion, which rounds correctly; an exponent too large gives an infinity, refused below.
    const std::string whole(field);
    char* end = nullptr;
    const double parsed = strtod_l(whole.c_str(), &end, cLocale());
    if (end != whole.c_str() + whole.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::vector<ShellFunctionTiming> ShellProfileParser::parse(std::string_view text) {
    std::vector<ShellFunctionTiming> rows;
    std::unordered_set<std::string_view> names;
    bool separatorMet = false;
    std::array<std::string_view, rowFields + 1> fields;

    std::size_t lineStart = 0;
    std::size_t at = 0;
    while (lineStart < text.size() && rows.size() < maximumRows) {
        // The next line, without its break; empty lines are passed over.
        std::size_t breakLength = 0;
        while (at < text.size() && (breakLength = lineBreakAt(text, at)) == 0)
            ++at;
        const std::string_view line = text.substr(lineStart, at - lineStart);
        at += breakLength;
        lineStart = at;
        if (line.empty()) continue;

        if (line.starts_with("---")) {
            // Rows run from the first separator to the second; rows before any separator count too, and
            // then the first separator ends them.
            if (separatorMet || !rows.empty()) break;
            separatorMet = true;
            continue;
        }
        if (splitFields(line, fields) != rowFields) continue;

        std::int64_t number = 0;
        const std::string_view rank = fields[0];
        if (rank.size() < 2 || rank.back() != ')' || !parseInteger(rank.substr(0, rank.size() - 1), number)) continue;
        ShellFunctionTiming row;
        if (!parseInteger(fields[1], row.calls) || row.calls <= 0) continue;
        if (!parseFiniteNumber(fields[2], row.totalMilliseconds) || row.totalMilliseconds < 0) continue;
        if (!parseFiniteNumber(fields[5], row.selfMilliseconds) || row.selfMilliseconds < 0 ||
            row.selfMilliseconds > row.totalMilliseconds + selfAllowance)
            continue;
        const std::string_view name = fields[8];
        if (!validName(name) || names.contains(name)) continue;
        names.insert(name);
        row.name = std::string(name);
        rows.push_back(std::move(row));
    }

    std::stable_sort(rows.begin(), rows.end(), [](const ShellFunctionTiming& a, const ShellFunctionTiming& b) {
        return a.selfMilliseconds > b.selfMilliseconds;
    });
    return rows;
}

} // namespace pv
