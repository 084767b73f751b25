/*
 * Checks the small calculations that turn a live snapshot into page values: used memory as text,
 * the socket total, a CPU sort key and the machine's physical memory. Absent input has a defined
 * result in each of them: a dash, zero, or a key below every real reading. The memory tests use
 * built snapshots and a temporary folder in place of `/proc`, except for one last call that reads
 * the real machine.
 */
#include "live/live_model_state.hpp"

#include "common/display_format.hpp"

#include "live_fixtures.hpp"
#include "scoped_locale.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace pv {
namespace {

using test::liveProcess;
using test::liveSnapshot;
using test::tcp;

constexpr std::uint64_t sixteenGiB = 16ULL << 30;

class UsedMemory : public ::testing::Test {
protected:
    // Held as a member so that the locale stays in force for the whole test, since the expected
    // texts contain formatted numbers.
    test::ScopedLocale locale;
};

TEST_F(UsedMemory, FormatsUsedBytesOrADash) {
    EXPECT_EQ(usedMemoryText(std::nullopt, sixteenGiB), "\u2014");
    // A ratio is usable when it is finite and within 0 to 1. The not-a-number case needs its own
    // place here because it fails every ordered comparison.
    for (const std::optional<double> ratio :
         {std::optional<double>{}, std::optional(-0.1), std::optional(1.1),
          std::optional(std::numeric_limits<double>::quiet_NaN()),
          std::optional(std::numeric_limits<double>::infinity())}) {
        SCOPED_TRACE(ratio ? std::to_string(*ratio) : "absent");
        EXPECT_EQ(usedMemoryText(liveSnapshot({}, ratio), sixteenGiB), "\u2014");
    }
    // The ratio is the free share, so used memory is 16 GiB × (1 − 0.25) = 12 GiB, and a ratio of
    // 1.0 leaves nothing used.
    EXPECT_EQ(usedMemoryText(liveSnapshot({}, 0.25), sixteenGiB), "12 GiB");
    EXPECT_EQ(usedMemoryText(liveSnapshot({}, 1.0), sixteenGiB), "0 KiB");
    // A physical size beyond the signed range is capped, never wrapped to a negative count.
    EXPECT_EQ(usedMemoryText(liveSnapshot({}, 0.0), std::numeric_limits<std::uint64_t>::max()),
              display::byteCount(std::numeric_limits<std::int64_t>::max()));
}

TEST(LiveModelState, PortCountCountsEverySocketOfEveryProcess) {
    EXPECT_EQ(portCount(std::nullopt), 0);
    // The same socket listed under a parent and the child that inherited it counts twice.
    const auto snapshot =
        liveSnapshot({liveProcess(10, 1.0, {tcp(8080), tcp(9000)}), liveProcess(11, 0.5, {tcp(8080)}),
                      liveProcess(12)});
    // Two sockets, one socket and none add up to 3; removing duplicates by port would give 2.
    EXPECT_EQ(portCount(snapshot), 3);
}

TEST(LiveModelState, ProcessWithoutReadingSortsAfterEveryReading) {
    EXPECT_EQ(sortCPU(liveProcess(1, 12.5)), 12.5);
    EXPECT_EQ(sortCPU(liveProcess(1, 0.0)), 0.0);
    // An idle process at 0.0 is a real reading and must stay above one that has no reading.
    EXPECT_LT(sortCPU(liveProcess(1)), sortCPU(liveProcess(2, 0.0)));
}

TEST(LiveModelState, PhysicalMemoryIsMemTotal) {
    const test::TempFolder root("pv-meminfo");
    root.write("meminfo", "MemTotal:       16384000 kB\nMemFree:  1 kB\n");
    // The file counts in units of 1024 bytes, so the value is multiplied before it is returned.
    EXPECT_EQ(physicalMemoryBytes(root.path().string()), 16384000ULL * 1024);
    std::filesystem::remove(root / "meminfo");
    // A missing file gives zero, so callers must treat 0 as unknown.
    EXPECT_EQ(physicalMemoryBytes(root.path().string()), 0U);
    EXPECT_GT(physicalMemoryBytes(), 0U);
}

} // namespace
} // namespace pv
