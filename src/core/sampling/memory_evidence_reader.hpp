#pragma once

// The machine's memory categories and swap activity, from /proc/meminfo, /proc/vmstat, zswap's switch and
// the zram devices.
//
//   freeBytes        MemFree
//   inactiveBytes    Inactive (anonymous and file pages not recently used)
//   wiredBytes       Unevictable: pages the kernel may not reclaim, mlocked ones among them
//   fileBackedBytes  Active(file) + Inactive(file), the page cache on the LRU lists
//   zswapBytes       Zswap, the compressed pool, when zswap is in use: meminfo reports the pool (zswap is
//                    built in) and either zswap is switched on or pages are still held in it
//   zramBytes        mem_used_total of every zram device that has a size, when there is one
//   compressedBytes  zswapBytes + zramBytes, 0 when neither is in use
//   swap rates       pswpin and pswpout of /proc/vmstat, pages of the system page size

#include "common/clock.hpp"
#include "records/machine_evidence.hpp"
#include "sampling/swap_rate_tracker.hpp"

#include <memory>
#include <optional>
#include <string>

namespace pv {

class MemoryEvidenceReader {
public:
    // A reader with a fresh window: its origin is now and it has no previous counter, so its first read
    // gives no rates. The roots and the clock are parameters so tests can feed crafted trees and times.
    // Rates are measured on the clock's time since boot, which keeps running while the machine sleeps.
    explicit MemoryEvidenceReader(std::string procRoot = "/proc", std::string sysRoot = "/sys",
                                  std::shared_ptr<const Clock> clock = Clock::system());

    // One read; absent when the memory statistics or the page size are unavailable, which also drops the
    // rate baseline so that the next successful read starts afresh. Without readable swap counters the
    // byte counts are still returned, without rates.
    std::optional<MemoryEvidence> read();

    const SwapRateTracker& rates() const { return rates_; }

private:
    std::string procRoot_;
    std::string sysRoot_;
    std::shared_ptr<const Clock> clock_;
    SwapRateTracker rates_;
    double origin_;
};

} // namespace pv
