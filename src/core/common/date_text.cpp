/*
 * Turns a Date into text through ICU's C interface, either with fixed date and time styles or with
 * a skeleton from which ICU derives a pattern. Both ways hand ICU milliseconds since the Unix
 * epoch, format into a fixed UTF-16 buffer and convert that to UTF-8, and both answer an empty
 * text on failure. The styled way keeps its opened formatters per thread, while the skeleton way
 * opens a generator and a formatter for each call.
 */
#include "common/date_text.hpp"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/putil.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace pv::date_text {

namespace {

UDateFormatStyle icuStyle(Style style) {
    switch (style) {
    case Style::none: return UDAT_NONE;
    case Style::shortStyle: return UDAT_SHORT;
    case Style::medium: return UDAT_MEDIUM;
    }
    return UDAT_NONE;
}

// Converts in two passes: the first has no buffer and only learns the length, the second fills a
// string of exactly that size.
std::string toUtf8(const UChar* text, int32_t length) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8(nullptr, 0, &needed, text, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<std::size_t>(needed), '\0');
    // The measuring pass normally ends in U_BUFFER_OVERFLOW_ERROR, and ICU functions return at
    // once when handed a failed status, so it must be cleared here.
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), needed, nullptr, text, length, &status);
    return U_FAILURE(status) ? std::string() : out;
}

} // namespace

std::string currentTimeLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string id(value);
        if (const auto cut = id.find_first_of(".@"); cut != std::string::npos) id.resize(cut);
        // Checked after the cut, so "C.UTF-8" counts as "C". Such a value ends the search:
        // LC_ALL=C with LANG=de_DE gives en_US_POSIX.
        if (id.empty() || id == "C" || id == "POSIX") break;
        return id;
    }
    return "en_US_POSIX";
}

std::string format(Date date, Style dateStyle, Style timeStyle, std::string_view locale) {
    const double unixMillis = date.unixSeconds() * 1000.0;
    if (!std::isfinite(unixMillis)) return {};
    // Opening a date formatter loads the locale's patterns and calendar, far more work than one date: each
    // thread keeps the few it uses (ICU settles the default time zone once per process anyway).
    struct Entry {
        std::string locale;
        Style date;
        Style time;
        std::unique_ptr<UDateFormat, void (*)(UDateFormat*)> formatter;
    };
    thread_local std::vector<Entry> cache;
    UDateFormat* formatter = nullptr;
    for (const Entry& entry : cache)
        if (entry.date == dateStyle && entry.time == timeStyle && entry.locale == locale) formatter = entry.formatter.get();
    UErrorCode status = U_ZERO_ERROR;
    if (!formatter) {
        const std::string localeId(locale);
        // ICU takes the time style before the date style, the reverse of this function's order.
        // The null zone selects the default time zone.
        std::unique_ptr<UDateFormat, void (*)(UDateFormat*)> opened(
            udat_open(icuStyle(timeStyle), icuStyle(dateStyle), localeId.c_str(), nullptr, -1, nullptr, -1, &status),
            udat_close);
        if (U_FAILURE(status) || !opened) return {};
        // A seventeenth combination empties the cache, which bounds it; the new formatter is not
        // in it yet and survives.
        if (cache.size() >= 16) cache.clear();
        formatter = opened.get();
        cache.push_back({localeId, dateStyle, timeStyle, std::move(opened)});
    }
    UChar buffer[256];
    status = U_ZERO_ERROR;
    const int32_t length = udat_format(formatter, unixMillis, buffer, 256, nullptr, &status);
    // A text of exactly 256 units has no terminator, which ICU reports only as a warning; toUtf8
    // gets the length and needs none.
    if (U_FAILURE(status) || length <= 0 || length > 256) return {};
    return toUtf8(buffer, length);
}

std::string fromSkeleton(Date date, std::string_view skeleton, std::string_view locale) {
    const double unixMillis = date.unixSeconds() * 1000.0;
    // The limit of 64 is the size of `wanted` below, which is filled without a terminator and
    // passed on with its length.
    if (!std::isfinite(unixMillis) || skeleton.empty() || skeleton.size() > 64) return {};
    const std::string localeId(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, void (*)(UDateTimePatternGenerator*)> generator(
        udatpg_open(localeId.c_str(), &status), udatpg_close);
    if (U_FAILURE(status) || !generator) return {};
    UChar wanted[64];
    u_charsToUChars(std::string(skeleton).c_str(), wanted, static_cast<int32_t>(skeleton.size()));
    UChar pattern[128];
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), wanted, static_cast<int32_t>(skeleton.size()),
                                                        pattern, 128, &status);
    if (U_FAILURE(status) || patternLength <= 0 || patternLength > 128) return {};
    std::unique_ptr<UDateFormat, void (*)(UDateFormat*)> formatter(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.c_str(), nullptr, -1, pattern, patternLength, &status),
        udat_close);
    if (U_FAILURE(status) || !formatter) return {};
    UChar buffer[256];
    const int32_t length = udat_format(formatter.get(), unixMillis, buffer, 256, nullptr, &status);
    if (U_FAILURE(status) || length <= 0 || length > 256) return {};
    return toUtf8(buffer, length);
}

std::string mediumDateShortTime(Date date) {
    return format(date, Style::medium, Style::shortStyle, currentTimeLocale());
}

} // namespace pv::date_text
