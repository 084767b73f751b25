#include "common/display_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace pv::display {
namespace {

TEST(DisplayFormat, ByteCountsUseBinaryUnitsAndTheMemoryStyleDigits) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},           {1, "1 byte"},
        {512, "512 bytes"},       {1023, "1,023 bytes"},
        {1024, "1 KB"},           {1536, "2 KB"}, // 1.5 KB rounds half to even
        {608174080, "580 MB"},    {1572864, "1.5 MB"},
        {1610612736, "1.5 GB"},   {1342177280, "1.25 GB"},
        {354334801920, "330 GB"}, {1048575, "1 MB"}, // would read 1,024 KB
        {-2048, "-2 KB"},         {std::numeric_limits<std::int64_t>::max(), "8 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(byteCount(c.bytes, "en_US"), c.text) << c.bytes;
}

TEST(DisplayFormat, LocalizedNumbersFollowTheLocaleWhileCFormatsKeepAPoint) {
    EXPECT_EQ(localizedFixed(1.25, 1, "en_US"), "1.2"); // half to even
    EXPECT_EQ(localizedFixed(4.02, 1, "de_DE"), "4,0");
    EXPECT_EQ(localizedFixed(1234.5, 1, "en_US"), "1,234.5");
    EXPECT_EQ(byteCount(1610612736, "de_DE"), "1,5 GB");
    EXPECT_EQ(fixed(0.5, 2), "0.50");
    EXPECT_EQ(fixed(2.675, 2), "2.67"); // the binary value lies below the half, as printf sees it
}

TEST(DisplayFormat, PercentagesHaveNoFractionDigitsAndFollowTheLocale) {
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
    const std::string restore = saved ? saved : "";
    ::setenv("LC_ALL", "de_DE.UTF-8@euro", 1);
    EXPECT_EQ(currentNumberLocale(), "de_DE");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(currentNumberLocale(), "en_US_POSIX");
    ::setenv("LC_ALL", restore.c_str(), 1);
}

TEST(DisplayFormat, RoundingIsHalfAwayFromZeroAndSaturates) {
    EXPECT_EQ(roundedInteger(2.5), 3);
    EXPECT_EQ(roundedInteger(-2.5), -3);
    EXPECT_EQ(roundedInteger(std::nan("")), 0);
    EXPECT_EQ(roundedInteger(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(cappedByteCount(std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace pv::display
