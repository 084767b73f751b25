#pragma once

#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pv {

// The summary of one process's memory series.
struct ProcessMemoryTrend {
    // Growth that counts as steady growth: at least this many bytes and at least this factor over the
    // first reading, across at least this many readings and seconds.
    static constexpr std::uint64_t growthBytes = 268'435'456; // 256 MiB
    static constexpr double growthFactor = 1.25;
    static constexpr std::int64_t growthSamples = 3;
    static constexpr double growthSeconds = 60;

    std::uint64_t first = 0;
    std::uint64_t latest = 0;
    std::uint64_t peak = 0;
    double seconds = 0;
    std::int64_t samples = 0;

    // latest - first, each capped at the largest signed 64-bit value first.
    std::int64_t delta() const;
    bool growing() const;

    friend bool operator==(const ProcessMemoryTrend&, const ProcessMemoryTrend&) = default;
};

// Short resident-memory series of the largest processes, so the memory page can tell steady growth from a
// one-off reading. In memory only; a plain value its owner keeps on one thread.
class ProcessMemoryHistory {
public:
    static constexpr std::size_t maximumSeries = 512;
    static constexpr std::size_t maximumPoints = 150;
    static constexpr double windowSeconds = 300;

    void reset() { history_.clear(); }

    // One point per process among the 512 largest by resident memory (ties by smaller pid). A series
    // restarts when the time does not advance or jumps by more than `maximumGap` seconds; a time that is
    // not finite clears everything.
    void observe(const std::vector<LiveProcess>& processes, double time, double maximumGap);
    // The same with the ranking already made: `ranked` is largest() of the pass's processes, which a pass
    // works out on a worker since it only reads the list.
    void observeRanked(const std::vector<const LiveProcess*>& ranked, double time, double maximumGap);
    // The processes that keep a series, largest first.
    static std::vector<const LiveProcess*> largest(const std::vector<LiveProcess>& processes);

    // Nothing for fewer than two points.
    std::optional<ProcessMemoryTrend> trend(const ProcessIdentity& identity) const;

    std::size_t seriesCount() const { return history_.size(); }

private:
    struct Point {
        double time;
        std::uint64_t bytes;
    };

    std::unordered_map<ProcessIdentity, std::deque<Point>> history_;
};

} // namespace pv
