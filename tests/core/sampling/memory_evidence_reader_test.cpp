// Swap rates and the memory categories over crafted /proc and /sys trees and over this machine.

#include "sampling/memory_evidence_reader.hpp"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

using namespace pv;

namespace {

using Counter = SwapRateTracker::Counter;

// The defaults let a case name just what matters to it. Rates must use the page size carried by
// the counter, here 16384, whatever this machine's own is.
Counter counter(double time, std::uint64_t in, std::uint64_t out = 0, std::uint64_t page = 16384) {
    return Counter{.time = time, .pageSize = page, .incoming = in, .outgoing = out};
}

} // namespace

// The first update has nothing to measure against and returns no rates; it only stores the
// baseline for the second.
TEST(SwapRateTracker, MeasuresBetweenTwoValidCounters) {
    SwapRateTracker t;
    EXPECT_FALSE(t.update(counter(0, 100, 50)));
    const auto rates = t.update(counter(2, 110, 54));
    ASSERT_TRUE(rates);
    EXPECT_DOUBLE_EQ(rates->incoming, 81920); // 10 pages of 16384 bytes in 2 s
    // 54 - 50 is 4 pages, so 4 * 16384 / 2 s.
    EXPECT_DOUBLE_EQ(rates->outgoing, 32768);
    EXPECT_DOUBLE_EQ(rates->interval, 2);
    EXPECT_EQ(t.previous, counter(2, 110, 54));
}

// Each pair breaks one condition for a usable interval. The accepted gap is 0.1 to 30 s, so 1 to
// 1.05 is too short and 1 to 32, a gap of 31, too long.
TEST(SwapRateTracker, RefusesWhatIsNotOneMeasurableInterval) {
    struct Case {
        const char* what;
        Counter before, after;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // In the two reset cases only one direction goes back while the other rises or stands still;
    // that alone is enough to refuse both rates.
    const Case cases[] = {
        {"too soon", counter(1, 100), counter(1.05, 110)},
        {"too late", counter(1, 100), counter(32, 110)},
        {"backwards in time", counter(5, 100), counter(4, 110)},
        {"swap-in counter reset", counter(1, 100, 5), counter(3, 10, 6)},
        {"swap-out counter reset", counter(1, 100, 5), counter(3, 100, 4)},
        {"page size changed", counter(1, 100, 0, 4096), counter(3, 110, 0, 16384)},
        {"page size zero", counter(1, 100, 0, 0), counter(3, 110, 0, 0)},
        {"time not finite", counter(1, 100), counter(inf, 110)},
        {"earlier time not finite", counter(std::nan(""), 100), counter(3, 110)},
    };
    for (const Case& c : cases) {
        // A fresh tracker for each pair, because the refused counter stays behind as a baseline
        // and would affect the next case.
        SwapRateTracker t;
        t.update(c.before);
        EXPECT_FALSE(t.update(c.after)) << c.what;
        EXPECT_EQ(t.previous, c.after) << c.what; // the new counter is the next baseline regardless
    }
    // Bounds are inclusive.
    for (const double gap : {0.1, 30.0}) {
        // Starting at time 0 makes the difference exactly the gap, with no rounding to push it
        // past a limit. Unchanged counters still give rates, of zero.
        SwapRateTracker t;
        t.update(counter(0, 0));
        EXPECT_TRUE(t.update(counter(gap, 0))) << gap;
    }
}

// The counter at 2 s would be measurable against the one at 0 s, so its refusal shows that the
// missing reading cleared the baseline.
TEST(SwapRateTracker, AMissingCounterDropsTheBaseline) {
    SwapRateTracker t;
    t.update(counter(0, 1));
    EXPECT_FALSE(t.update(std::nullopt));
    EXPECT_FALSE(t.previous);
    EXPECT_FALSE(t.update(counter(2, 5))); // starts afresh
    EXPECT_TRUE(t.update(counter(4, 9)));
}

// The refused counter at 0.05 s replaces the first one. The last update therefore measures 105 -
// 101 = 4 pages over 1 s, not 5 pages over 1.05 s.
TEST(SwapRateTracker, TheReadAfterARefusedOneMeasuresFromIt) {
    SwapRateTracker t;
    t.update(counter(0, 100));
    EXPECT_FALSE(t.update(counter(0.05, 101)));
    const auto rates = t.update(counter(1.05, 105));
    ASSERT_TRUE(rates);
    EXPECT_DOUBLE_EQ(rates->incoming, 4 * 16384.0);
    EXPECT_DOUBLE_EQ(rates->interval, 1.0);
}

namespace {

// A meminfo as the kernel writes it; values in KiB.
std::string meminfo(const std::string& extra = "Zswap:               8 kB\n") {
    // The figures agree with each other: Inactive is its anon and file parts, 6992 + 27772 =
    // 34764. The extra text goes in before the last line, so an empty one simply leaves out Zswap.
    return "MemTotal:       24682120 kB\n"
           "MemFree:        20000000 kB\n"
           "MemAvailable:   22000000 kB\n"
           "Cached:            72088 kB\n"
           "Active:            33404 kB\n"
           "Inactive:          34764 kB\n"
           "Active(anon):         48 kB\n"
           "Inactive(anon):     6992 kB\n"
           "Active(file):      33356 kB\n"
           "Inactive(file):    27772 kB\n"
           "Unevictable:       19716 kB\n"
           "Mlocked:           16380 kB\n"
           "SUnreclaim:        30792 kB\n"
           "KernelStack:        3080 kB\n"
           "PageTables:         1784 kB\n"
           "SecPageTables:        16 kB\n"
           "Percpu:             2976 kB\n" +
           extra + "HugePages_Total:       0\n";
}

// The lines around the two counters must not leak into the rates; 999 would stand out if zswpin
// were taken for pswpin.
std::string vmstat(std::uint64_t in, std::uint64_t out) {
    return "nr_free_pages 6106106\npswpin " + std::to_string(in) + "\npswpout " + std::to_string(out) +
           "\nzswpin 999\nswap_ra 0\n";
}

// The reader's expected rates scale with the running machine's page size, unlike the tracker
// tests, which choose their own.
const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));

} // namespace

// Walks one reader through four reads, since the rates depend on what the previous read left
// behind.
TEST(MemoryEvidenceReader, ConvertsTheCategoriesAndMeasuresSwapOverTheWindow) {
    test::CraftedTree proc, sys;
    proc.write("meminfo", meminfo());
    proc.write("vmstat", vmstat(100, 40));
    // zram: mem_used_total is the third field, in bytes; a device without a size or without mm_stat and a
    // look-alike are passed over.
    sys.write("block/zram0/disksize", "1073741824\n");
    sys.write("block/zram0/mm_stat",
              "  8192000   2048000   2101248        0  2101248        0        0        0\n");
    // Only zram0 and zram1 count, giving 2101248 + 4096. The 777 of zram2 and the 1000000 of zramx
    // would show in the sum if a device of size 0 or the look-alike were let in.
    sys.write("block/zram1/disksize", "4096\n");
    sys.write("block/zram1/mm_stat", "0 0 4096 0 4096 0 0 0\n");
    sys.write("block/zram2/disksize", "0\n");
    sys.write("block/zram2/mm_stat", "0 0 777 0 777 0 0 0\n");
    sys.write("block/zram3/disksize", "4096\n");
    sys.write("block/zramx/mm_stat", "0 0 1000000 0\n");
    sys.write("block/vda/size", "100\n");
    // The test holds the same clock as the reader and moves it by hand, so intervals are exact and
    // nothing has to sleep.
    const auto clock = std::make_shared<ManualClock>(Date{}, 0, 100);
    MemoryEvidenceReader reader(proc.root(), sys.root(), clock);

    const auto first = reader.read();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->freeBytes, 20000000ull * 1024);
    EXPECT_EQ(first->inactiveBytes, 34764ull * 1024);
    EXPECT_EQ(first->wiredBytes, 19716ull * 1024); // Unevictable, which holds the mlocked pages
    EXPECT_EQ(first->fileBackedBytes, (33356ull + 27772) * 1024);
    // A pool that holds pages is in use whatever zswap's switch says (here it cannot be read).
    EXPECT_EQ(first->zswapBytes, 8ull * 1024);
    EXPECT_EQ(first->zramBytes, 2101248ull + 4096);
    EXPECT_EQ(first->compressedBytes, 8ull * 1024 + 2101248 + 4096);
    // One read gives no interval, so both rates and the interval are absent, not zero.
    EXPECT_FALSE(first->swapInBytesPerSecond || first->swapOutBytesPerSecond || first->rateIntervalSeconds);

    clock->advance(2);
    proc.write("vmstat", vmstat(110, 43));
    const auto second = reader.read();
    ASSERT_TRUE(second);
    // 110 - 100 is 10 pages in and 43 - 40 is 3 pages out, each spread over the 2 s the clock
    // moved.
    EXPECT_EQ(second->swapInBytesPerSecond, 10.0 * page / 2);
    EXPECT_EQ(second->swapOutBytesPerSecond, 3.0 * page / 2);
    EXPECT_EQ(second->rateIntervalSeconds, 2.0);

    // A sleep longer than the longest interval: no rates, and the next read measures from this one.
    clock->advance(31);
    // The 10 pages added here fall in a refused interval of 31 s and are never reported.
    proc.write("vmstat", vmstat(120, 43));
    EXPECT_FALSE(reader.read()->rateIntervalSeconds);
    clock->advance(1);
    // vmstat has not changed since the refused read, so this is a measured rate of zero, which
    // differs from an absent one.
    EXPECT_EQ(reader.read()->swapInBytesPerSecond, 0.0);
}

// The total is a known 0 while its two parts are absent, so a reader of the evidence can tell an
// unused store from one holding nothing.
TEST(MemoryEvidenceReader, WithoutZswapOrZramNothingIsCompressed) {
    test::CraftedTree proc, sys;
    proc.write("meminfo", meminfo(""));
    proc.write("vmstat", vmstat(0, 0));
    MemoryEvidenceReader reader(proc.root(), sys.root());
    sys.write("block/zram0/disksize", "0\n");
    sys.write("block/zram0/mm_stat", "0 0 0 0 0 0 0 0 0\n");
    const auto e = reader.read();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->compressedBytes, 0u);
    EXPECT_FALSE(e->zswapBytes || e->zramBytes || e->hasCompressedStore());
}

// Each case starts from a good read, breaks meminfo and then restores it, checking the evidence
// and the swap baseline at each step.
TEST(MemoryEvidenceReader, UnusableStatisticsGiveNoEvidenceAndDropTheBaseline) {
    const std::string full = meminfo();
    // Removes the first line containing the given text, line break included. The text must occur
    // in the sample: otherwise find gives npos and erase throws.
    auto without = [&](const std::string& line) {
        std::string text = full;
        text.erase(text.find(line), text.find('\n', text.find(line)) - text.find(line) + 1);
        return text;
    };
    struct Case {
        const char* what;
        std::string text; // empty: make the file unreadable
    };
    // The bad MemFree lines replace the good one, so no valid value remains to be found.
    // 18014398509481984 KiB is 2^64 bytes, one past the range. The cut text ends in the padding
    // after MemFree, before any digit.
    const Case cases[] = {
        {"unreadable", ""},
        {"no MemFree line", without("MemFree:")},
        {"no Inactive line (Inactive(anon) is another line)", without("Inactive: ")},
        {"no Unevictable line", without("Unevictable:")},
        {"value without unit", "MemFree: 20\n" + without("MemFree:")},
        {"value not a number", "MemFree: lots kB\n" + without("MemFree:")},
        {"value overflows in bytes", "MemFree: 18014398509481984 kB\n" + without("MemFree:")},
        {"last line cut", full.substr(0, full.find("MemFree:") + 14)},
        {"larger than any meminfo", std::string(70 * 1024, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CraftedTree proc, sys;
        proc.write("meminfo", full);
        proc.write("vmstat", vmstat(1, 1));
        const auto clock = std::make_shared<ManualClock>(Date{}, 0, 100);
        MemoryEvidenceReader reader(proc.root(), sys.root(), clock);
        ASSERT_TRUE(reader.read());
        // Without a baseline at this point, the later check that it was dropped would prove
        // nothing.
        ASSERT_TRUE(reader.rates().previous);

        proc.remove("meminfo");
        if (c.text.empty())
            proc.unreadable("meminfo");
        else
            proc.write("meminfo", c.text);
        clock->advance(1);
        EXPECT_FALSE(reader.read());
        // vmstat is still readable here, but unusable memory statistics discard the swap baseline
        // along with the categories.
        EXPECT_FALSE(reader.rates().previous);

        // Recovery starts a fresh baseline: no rates on the first good read.
        proc.remove("meminfo");
        proc.write("meminfo", full);
        clock->advance(1);
        const auto again = reader.read();
        ASSERT_TRUE(again);
        // The clock is now 2 s past the first good read, an interval that would be accepted, so
        // absent rates mean the old baseline is really gone.
        EXPECT_FALSE(again->rateIntervalSeconds);
    }
}

// The dependence runs one way: bad swap counters cost the rates and the baseline, but not the
// memory categories.
TEST(MemoryEvidenceReader, UnusableSwapCountersKeepTheCategoriesButGiveNoRates) {
    // In turn: no file, no pswpout line, a value that is not a number, and a last line without its
    // line break, which may have been cut.
    for (const std::string& bad :
         {std::string(), std::string("pswpin 5\n"), std::string("pswpin 5\npswpout x\n"),
          std::string("pswpin 5\npswpout 7")}) {
        SCOPED_TRACE(bad);
        test::CraftedTree proc, sys;
        proc.write("meminfo", meminfo());
        proc.write("vmstat", vmstat(1, 1));
        const auto clock = std::make_shared<ManualClock>(Date{}, 0, 100);
        MemoryEvidenceReader reader(proc.root(), sys.root(), clock);
        reader.read();
        if (bad.empty())
            proc.remove("vmstat");
        else
            proc.write("vmstat", bad);
        // One second is an acceptable interval, so the missing rates can only be due to the
        // counters.
        clock->advance(1);
        const auto e = reader.read();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->freeBytes, 20000000ull * 1024);
        EXPECT_FALSE(e->rateIntervalSeconds);
        EXPECT_FALSE(reader.rates().previous);
    }
}

TEST(MemoryEvidenceReader, ThisMachine) {
    MemoryEvidenceReader reader;
    const auto first = reader.read();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->rateIntervalSeconds);
    // Cross-check one category against the kernel's own total.
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t totalKiB = 0;
    in >> key >> totalKiB;
    // The extraction above takes the first two words of the file, so this confirms that the number
    // really is the machine's total before it serves as a bound.
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_GT(first->freeBytes, 0u);
    EXPECT_LE(first->freeBytes, totalKiB * 1024);
    EXPECT_LE(first->fileBackedBytes, totalKiB * 1024);
    EXPECT_LE(first->wiredBytes, totalKiB * 1024);

    ::usleep(150'000);
    // The pause of 150 ms exceeds the 0.1 s minimum, so this read must have rates; shortening it
    // below that would make the interval absent.
    const auto second = reader.read();
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->rateIntervalSeconds);
    EXPECT_GE(*second->rateIntervalSeconds, 0.1);
    EXPECT_GE(*second->swapInBytesPerSecond, 0.0);
    EXPECT_GE(*second->swapOutBytesPerSecond, 0.0);
}
