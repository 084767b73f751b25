#pragma once

// Reads the flat per-function summary that zsh's profiler (zprof) prints: the rows between its first and
// second separator lines, each checked field by field, so that nothing the user's start-up files print can
// pass for a timing. Everything else in the text, the call-graph sections included, is ignored.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// One row of the profiler's summary table. Names are unique within one parse.
struct ShellFunctionTiming {
    // 1 to 100 bytes, only ASCII letters, digits and "-", ".", "_", ":".
    std::string name;
    // At least 1.
    std::int64_t calls = 0;
    // Inclusive time of all calls; finite and not negative.
    double totalMilliseconds = 0;
    // Time in the function's own body, nested calls excluded; finite, not negative and at most
    // totalMilliseconds + 0.02.
    double selfMilliseconds = 0;

    bool operator==(const ShellFunctionTiming&) const = default;
};

struct ShellProfileParser {
    static constexpr std::size_t maximumRows = 100;
    static constexpr std::size_t maximumNameBytes = 100;
    // zprof rounds both times to two decimals on its own, so self can print a hundredth above total.
    static constexpr double selfAllowance = 0.02;

    // The accepted rows (at most 100, the first ones of the table), ordered by self time, largest first;
    // rows of equal self time keep their table order. Never fails: text without a usable row gives none.
    // Pure: callable from any thread.
    static std::vector<ShellFunctionTiming> parse(std::string_view text);

    // A whole field in decimal or exponent form with at most one leading sign, in the C locale. Infinite,
    // NaN and hexadecimal forms are refused, so only finite values come back.
    static bool parseFiniteNumber(std::string_view field, double& value);
    // A whole field of decimal digits with at most one leading sign, within the signed 64-bit range.
    static bool parseInteger(std::string_view field, std::int64_t& value);

    ShellProfileParser() = delete;
};

} // namespace pv
