/*
 * Writes numbers, percentages, byte counts and rates as text, and clamps values that do not fit a
 * signed 64-bit count. The localized functions end in formatWithPrecision, which takes an ICU
 * formatter from a per-thread cache keyed by locale and Fraction. A byte rate is first clamped to
 * a whole byte count and then written as one, and a byte count picks its unit before it is
 * formatted. The overloads without a locale read the environment on each call and pass the result
 * on.
 */
#include "common/display_format.hpp"

#include <fmt/format.h>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace pv::display {
namespace {

// How many fraction digits a number shows: exactly `digits` (fixed), at most `digits`, or none; and whether
// it is a fraction written as a percentage.
struct Fraction {
    // `digits` has no effect on the output for integer, yet it is still compared when the cache is
    // searched.
    enum Kind { integer, fixed, atMost } kind;
    int digits = 0;
    bool percent = false;
    bool operator==(const Fraction&) const = default;
};

icu::number::Precision precisionOf(Fraction fraction) {
    switch (fraction.kind) {
    case Fraction::fixed: return icu::number::Precision::fixedFraction(fraction.digits);
    case Fraction::atMost: return icu::number::Precision::maxFraction(fraction.digits);
    case Fraction::integer: break;
    }
    return icu::number::Precision::integer();
}

// Building an ICU formatter costs far more than formatting with it, and the live pages format every byte
// count of every row on every pass: each thread keeps the few formatters it uses.
const icu::number::LocalizedNumberFormatter& formatterFor(Fraction fraction, std::string_view locale) {
    struct Entry {
        std::string locale;
        Fraction fraction;
        icu::number::LocalizedNumberFormatter formatter;
    };
    // The returned reference points into this vector and holds only until the next call on the
    // thread that adds an entry, because adding can clear or move the elements.
    // formatWithPrecision therefore uses it at once and does not keep it.
    thread_local std::vector<Entry> cache;
    for (const Entry& entry : cache)
        if (entry.fraction == fraction && entry.locale == locale) return entry.formatter;
    if (cache.size() >= 32) cache.clear();
    const icu::Locale loc(std::string(locale).c_str());
    auto formatter = icu::number::NumberFormatter::withLocale(loc).precision(precisionOf(fraction));
    // The percent unit only adds the sign; the scale multiplies by 100. Without it 0.5 would not
    // read as 50%.
    if (fraction.percent)
        formatter = formatter.unit(icu::NoUnit::percent()).scale(icu::number::Scale::powerOfTen(2));
    cache.push_back({std::string(locale), fraction, std::move(formatter)});
    return cache.back().formatter;
}

std::string formatWithPrecision(double value, Fraction fraction, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatterFor(fraction, locale).formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) return fmt::format("{:.{}f}", value, 0);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string currentNumberLocale() {
    const char* chosen = nullptr;
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            chosen = value;
            break;
        }
    }
    std::string id = chosen == nullptr ? std::string() : std::string(chosen);
    if (const auto cut = id.find_first_of(".@"); cut != std::string::npos) id.resize(cut);
    // Compared after the cut, so "C.UTF-8" is recognised as "C" too.
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    return id;
}

std::string localizedFixed(double value, int fractionDigits, std::string_view locale) {
    // NaN and the infinities skip ICU and get the same locale-independent text that fixed gives
    // them.
    if (!std::isfinite(value)) return fixed(value, fractionDigits);
    return formatWithPrecision(value, Fraction{Fraction::fixed, fractionDigits}, locale);
}

std::string localizedPercent(double fraction, std::string_view locale) {
    return formatWithPrecision(fraction, Fraction{Fraction::integer, 0, true}, locale);
}

std::string localizedPercent(double fraction) { return localizedPercent(fraction, currentNumberLocale()); }

std::string byteCount(std::int64_t bytes, std::string_view locale) {
    const bool negative = bytes < 0;
    // Negating the smallest signed value directly would overflow. Adding 1 first keeps it in
    // range: -2^63 becomes 2^63 - 1, and the 1 is given back in unsigned arithmetic.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);
    const std::string sign = negative ? "-" : "";
    // Zero is left to the unit path below, which writes it as "0 KiB".
    if (magnitude > 0 && magnitude < 1024) {
        const std::string count =
            formatWithPrecision(static_cast<double>(magnitude), Fraction{Fraction::integer}, locale);
        return sign + count + (magnitude == 1 ? " byte" : " bytes");
    }
    // Units and the most fraction digits each shows; nothing at all reads as none of the smallest unit.
    static constexpr std::array<std::string_view, 6> units{"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    static constexpr std::array<int, 6> digits{0, 1, 2, 2, 2, 2};
    std::size_t unit = 0;
    double scaled = static_cast<double>(magnitude) / 1024.0;
    // Scaling starts in KiB and stops at EiB at the latest. For 1610612736 bytes it goes from
    // 1572864 KiB through 1536 MiB to 1.5 GiB.
    while (unit + 1 < units.size() && scaled >= 1024.0) {
        scaled /= 1024.0;
        ++unit;
    }
    // A value that rounds up to 1024 of one unit is written as 1 of the next.
    const double step = std::pow(10.0, digits[unit]);
    // Rounds to the digits this unit shows before deciding. 1048575 bytes are 1023.999 KiB, which
    // would read "1024 KiB" with no fraction digits; one more division makes it "1 MiB".
    if (unit + 1 < units.size() && std::round(scaled * step) / step >= 1024.0) {
        scaled /= 1024.0;
        ++unit;
    }
    return sign + formatWithPrecision(scaled, Fraction{Fraction::atMost, digits[unit]}, locale) +
           " " + std::string(units[unit]);
}

std::string byteCount(std::int64_t bytes) {
    return byteCount(bytes, currentNumberLocale());
}

std::string byteRate(double bytesPerSecond, std::string_view locale) {
    // The largest double below 2^63, so the conversion to a signed count cannot overflow.
    constexpr double largest = 9223372036854771712.0;
    double v = bytesPerSecond;
    // NaN needs its own test, since every ordering comparison with it is false and it would pass
    // both bounds into the integer conversion.
    if (std::isnan(v) || v < 0) v = 0;
    if (v > largest) v = largest;
    // The cast drops the fraction, so 1023.9 bytes per second read as "1023 bytes/s".
    return byteCount(static_cast<std::int64_t>(v), locale) + "/s";
}

std::string byteRate(double bytesPerSecond) {
    return byteRate(bytesPerSecond, currentNumberLocale());
}

std::string fixed(double value, int fractionDigits) {
    return fmt::format("{:.{}f}", value, fractionDigits);
}

std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::int64_t roundedInteger(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    // This literal has no exact double and becomes 2^63, the first value that does not fit. Both
    // tests come before the cast, which is undefined for a value out of range, and they catch the
    // infinities as well.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::int64_t cappedByteCount(std::uint64_t bytes) {
    // The cap is compared in unsigned form, so a count above 2^63 - 1 cannot turn negative first.
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(bytes > limit ? limit : bytes);
}

} // namespace pv::display
