/*
 * Checks the display text for byte counts, byte rates, decimal numbers and percentages, and the
 * integer rounding and capping beside them. The localized formatters take the locale as an
 * argument, so their results don't depend on the machine's settings; one test sets LC_ALL to see
 * how a locale is derived from it. Displayed figures round an exact half to even, whereas
 * roundedInteger rounds it away from zero.
 */
#include "common/display_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace pv::display {
namespace {

// Every size is counted in powers of 1024 and labelled with the binary unit it is counted in, so the figure and
// its unit agree at each boundary.
TEST(DisplayFormat, ByteCountsAreBinaryMultiplesLabelledAsSuch) {
    // Each shift by 10 multiplies by 1024. EiB is 2^60, and the largest int64 is one byte short of
    // 8 EiB.
    constexpr std::int64_t KiB = 1024, MiB = KiB << 10, GiB = MiB << 10, TiB = GiB << 10, PiB = TiB << 10,
                           EiB = PiB << 10;
    // KiB figures are whole, MiB show up to one decimal and GiB up to two, without trailing zeros.
    // A figure that rounds up to 1,024 moves to the next unit: MiB - 512 is 1,023.5 KiB and
    // becomes 1 MiB, while one byte less stays at 1,023 KiB. The smallest int64 has no positive
    // counterpart, so its size can't be had by plain negation.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 KiB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {1023, "1,023 bytes"},
        {KiB, "1 KiB"},
        {1536, "2 KiB"}, // 1.5 rounds half to even
        {2560, "2 KiB"},
        {MiB - 512, "1 MiB"}, // would read 1,024 KiB
        {MiB - 513, "1,023 KiB"},
        {MiB, "1 MiB"},
        {1572864, "1.5 MiB"},
        {608174080, "580 MiB"},
        {GiB - 1, "1 GiB"},
        {GiB - 60 * KiB, "1,023.9 MiB"},
        {GiB, "1 GiB"},
        {1342177280, "1.25 GiB"},
        {24682072 * KiB, "23.54 GiB"}, // a MemTotal of 24,682,072 kB
        {354334801920, "330 GiB"},
        {TiB - 1, "1 TiB"},
        {TiB, "1 TiB"},
        {PiB, "1 PiB"},
        {EiB, "1 EiB"},
        {std::numeric_limits<std::int64_t>::max(), "8 EiB"},
        {-1, "-1 byte"},
        {-2048, "-2 KiB"},
        {std::numeric_limits<std::int64_t>::min(), "-8 EiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(byteCount(c.bytes, "en_US"), c.text) << c.bytes;
}

TEST(DisplayFormat, ByteRatesAreByteCountsPerSecondAndTakeNoImpossibleRate) {
    // Fractions of a byte are dropped, negative rates and NaN read as zero, and rates too large
    // for an int64 are capped at its maximum, hence 8 EiB.
    const struct {
        double rate;
        const char* text;
    } cases[] = {
        {0, "0 KiB/s"},
        {0.9, "0 KiB/s"}, // whole bytes
        {1, "1 byte/s"},
        {1536, "2 KiB/s"},
        {52428800, "50 MiB/s"},
        {-1, "0 KiB/s"},
        {std::nan(""), "0 KiB/s"},
        {1e300, "8 EiB/s"},
        {std::numeric_limits<double>::infinity(), "8 EiB/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(byteRate(c.rate, "en_US"), c.text) << c.rate;
    EXPECT_EQ(byteRate(1572864, "de_DE"), "1,5 MiB/s");
}

TEST(DisplayFormat, LocalizedNumbersFollowTheLocaleWhileCFormatsKeepAPoint) {
    // 1.25 is exact in binary, so this is a true half.
    EXPECT_EQ(localizedFixed(1.25, 1, "en_US"), "1.2"); // half to even
    EXPECT_EQ(localizedFixed(4.02, 1, "de_DE"), "4,0");
    EXPECT_EQ(localizedFixed(1234.5, 1, "en_US"), "1,234.5");
    EXPECT_EQ(byteCount(1610612736, "de_DE"), "1,5 GiB");
    EXPECT_EQ(fixed(0.5, 2), "0.50");
    EXPECT_EQ(fixed(2.675, 2), "2.67"); // the binary value lies below the half, as printf sees it
}

TEST(DisplayFormat, PercentagesHaveNoFractionDigitsAndFollowTheLocale) {
    // A fraction of 1 is 100%. German puts a no-break space before the sign.
    const struct {
        double fraction;
        const char* locale;
        const char* text;
    } cases[] = {
        {0.0, "en_US", "0%"},   {1.0, "en_US", "100%"},   {0.5, "en_US", "50%"},
        {0.125, "en_US", "12%"}, // half to even
        {0.135, "en_US", "14%"}, {0.4, "de_DE", "40\u00a0%"}, {12.5, "en_US", "1,250%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localizedPercent(c.fraction, c.locale), c.text) << c.fraction << " " << c.locale;
}

TEST(DisplayFormat, CurrentLocaleComesFromTheEnvironment) {
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because a later setenv may invalidate the pointer getenv returned.
    const std::string restore = saved ? saved : "";
    ::setenv("LC_ALL", "de_DE.UTF-8@euro", 1);
    // The encoding and the modifier after it are cut off.
    EXPECT_EQ(currentNumberLocale(), "de_DE");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(currentNumberLocale(), "en_US_POSIX");
    ::setenv("LC_ALL", restore.c_str(), 1);
}

TEST(DisplayFormat, RoundingIsHalfAwayFromZeroAndSaturates) {
    EXPECT_EQ(roundedInteger(2.5), 3);
    EXPECT_EQ(roundedInteger(-2.5), -3);
    EXPECT_EQ(roundedInteger(std::nan("")), 0);
    // Converting a double outside the integer's range is undefined in C++, so the limit must be
    // applied before the cast.
    EXPECT_EQ(roundedInteger(1e300), std::numeric_limits<std::int64_t>::max());
    // A plain conversion would turn this value into -1.
    EXPECT_EQ(cappedByteCount(std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace pv::display
