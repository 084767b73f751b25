#pragma once

// How the texts of every area write numbers. Two families exist side by side on purpose: numbers a person
// reads as amounts (processor cores, byte counts) follow the user's locale, while numbers written through
// C-style formats ("%.2f") always use a point, so the wording of evidence sentences does not change with the
// locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace pv::display {

// The ICU locale id whose number conventions apply: the first of LC_ALL, LC_NUMERIC and LANG that is set,
// without its encoding and modifier ("de_DE.UTF-8" gives "de_DE"); "C", "POSIX" or nothing give
// "en_US_POSIX". Read on every call, so a changed environment takes effect at once.
std::string currentNumberLocale();

// `value` with exactly `fractionDigits` digits after the decimal separator, with the separators and digit
// grouping of `locale`, rounded half to even as the platform's number formatting does.
std::string localizedFixed(double value, int fractionDigits, std::string_view locale);

// `fraction` (0.5 for half) as a percentage with no fraction digits in `locale`, rounded half to even as the
// platform's number formatting does: "50%" in en_US, "50 %" in de_DE.
std::string localizedPercent(double fraction, std::string_view locale);
// The same in the user's current locale.
std::string localizedPercent(double fraction);

// A byte count in binary multiples, labelled as such (KiB = 1024 bytes, MiB, GiB, ...), in `locale`: "0 KiB"
// for 0, "1 byte", "512 bytes", then whole KiB, MiB with up to one fraction digit, GiB and larger with up to
// two, trailing zeros dropped ("580 MiB", "1.5 GiB", "330 GiB"). Every size the program shows is written
// this way: the kernel counts memory in KiB, and every limit and threshold here is a power of two, so a
// figure can be set beside its limit without a change of unit.
std::string byteCount(std::int64_t bytes, std::string_view locale);
// The same in the user's current locale.
std::string byteCount(std::int64_t bytes);

// A rate in bytes per second as the byte count followed by "/s" ("12 MiB/s"). A rate that is not a number
// or is negative reads as 0; one beyond the signed 64-bit range as that range's end.
std::string byteRate(double bytesPerSecond, std::string_view locale);
// The same in the user's current locale.
std::string byteRate(double bytesPerSecond);

// `value` written like the C format "%.<digits>f": a point as decimal separator whatever the locale.
std::string fixed(double value, int fractionDigits);

// A count with its noun, in the singular for exactly one: "1 target", "0 targets", "12 targets". The noun
// may be several words ("user agent", "unavailable entry"); the count is written in plain digits.
std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural);

// Rounded to the nearest integer, halves away from zero, saturating at the 64-bit limits (0 for NaN).
std::int64_t roundedInteger(double value);

// An unsigned byte count as the signed count the formatter takes, capped at the largest signed value.
std::int64_t cappedByteCount(std::uint64_t bytes);

} // namespace pv::display
