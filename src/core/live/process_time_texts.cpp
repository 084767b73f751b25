/*
 * Words a process's running time and start for display, given a clock reading that the caller
 * supplies. ProcessUnderstandingTexts does the date arithmetic, and its empty result becomes a
 * fixed phrase here. The overloads form a chain: each shorter one derives a duration or looks up
 * the locale, then calls the fuller one.
 */
#include "live/process_time_texts.hpp"

#include "common/date_text.hpp"
#include "knowledge/process_understanding_texts.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace pv {

std::string ProcessTimeTexts::uptime(const ProcessIdentity& identity, Date now) {
    const auto seconds = ProcessUnderstandingTexts::duration(identity, now);
    return seconds ? uptime(*seconds) : std::string(unknown);
}

std::string ProcessTimeTexts::uptime(double seconds) {
    // Checked before the conversion: a double at or past 2^63 does not fit the integer.
    if (!(seconds >= 0) || seconds >= 9223372036854775808.0) return std::string(unknown);
    // The cast drops the fraction, so 59.9 counts as 59 and reads "0m 59s".
    const auto s = static_cast<std::int64_t>(seconds);
    if (s < 3600) return fmt::format("{}m {}s", s / 60, s % 60);
    if (s < 86400) return fmt::format("{}h {}m", s / 3600, s % 3600 / 60);
    // 93784 s gives 1 day and 7384 s over, hence "1d 2h"; smaller units are cut, not rounded.
    return fmt::format("{}d {}h", s / 86400, s % 86400 / 3600);
}

std::string ProcessTimeTexts::startTime(const ProcessIdentity& identity, Date reference) {
    return startTime(identity, reference, date_text::currentTimeLocale());
}

std::string ProcessTimeTexts::startTime(const ProcessIdentity& identity, Date reference, std::string_view locale) {
    const auto start = ProcessUnderstandingTexts::startDate(identity, reference);
    if (!start) return std::string(unavailable);
    std::string text = date_text::format(*start, date_text::Style::medium, date_text::Style::medium, locale);
    return text.empty() ? std::string(unavailable) : text;
}

std::string ProcessTimeTexts::startLine(const ProcessIdentity& identity, Date reference, std::string_view locale) {
    std::string time = startTime(identity, reference, locale);
    // startTime reports failure only through this phrase, so it must be tested before the prefix
    // goes on.
    if (time == unavailable) return std::string(startUnavailable);
    return std::string(startedPrefix) + time;
}

} // namespace pv
