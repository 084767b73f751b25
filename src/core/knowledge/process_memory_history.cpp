/*
 * Keeps short memory series for the largest processes of each sample and summarises them as
 * trends. A pass ranks the processes, extends the series of those ranked and drops the rest, so a
 * process that leaves the ranking starts afresh on its return. Times must increase from pass to
 * pass for a series to continue.
 */
#include "knowledge/process_memory_history.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace pv {

std::int64_t ProcessMemoryTrend::delta() const {
    constexpr auto cap = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Both values are capped before the signed conversion, so the subtraction cannot overflow. A
    // fall from 300 to 100 bytes gives -200.
    return static_cast<std::int64_t>(std::min(latest, cap)) - static_cast<std::int64_t>(std::min(first, cap));
}

bool ProcessMemoryTrend::growing() const {
    // All thresholds must hold together. Testing latest against first keeps the unsigned
    // subtraction that follows from wrapping around.
    return samples >= growthSamples && seconds >= growthSeconds && latest > first &&
           latest - first >= growthBytes &&
           static_cast<double>(latest) >= growthFactor * static_cast<double>(first);
}

std::vector<const LiveProcess*> ProcessMemoryHistory::largest(const std::vector<LiveProcess>& processes) {
    // The keys side by side: the selection compares them thousands of times and would otherwise fetch each
    // process record from memory.
    struct Keyed {
        std::uint64_t memory;
        std::int32_t pid;
        std::uint32_t position;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(processes.size());
    for (std::uint32_t i = 0; i < processes.size(); ++i)
        keyed.push_back(Keyed{processes[i].memory(), processes[i].id().pid, i});
    const auto larger = [](const Keyed& a, const Keyed& b) {
        if (a.memory != b.memory) return a.memory > b.memory;
        if (a.pid != b.pid) return a.pid < b.pid;
        // The position settles remaining ties, so the order is total and the same sample yields
        // the same selection.
        return a.position < b.position;
    };
    if (keyed.size() > maximumSeries) {
        // Moves the largest entries to the front without ordering them, so only the survivors need
        // a full sort.
        std::nth_element(keyed.begin(), keyed.begin() + maximumSeries, keyed.end(), larger);
        keyed.resize(maximumSeries);
    }
    std::sort(keyed.begin(), keyed.end(), larger);
    std::vector<const LiveProcess*> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed)
        out.push_back(&processes[k.position]);
    // The pointers refer into the caller's vector and are valid only while it stays unchanged.
    return out;
}

void ProcessMemoryHistory::observe(const std::vector<LiveProcess>& processes, double time,
                                   double maximumGap) {
    observeRanked(largest(processes), time, maximumGap);
}

void ProcessMemoryHistory::observeRanked(const std::vector<const LiveProcess*>& ranked, double time,
                                         double maximumGap) {
    if (!std::isfinite(time)) {
        // A time that is not finite cannot be ordered against stored points, so all series are
        // dropped.
        history_.clear();
        return;
    }

    // The series are updated where they stand and the ones that left the ranking are erased: nearly every
    // series stays from pass to pass, and building the table again would allocate each one anew.
    std::vector<const ProcessIdentity*> kept;
    kept.reserve(ranked.size());
    for (const LiveProcess* p : ranked) {
        const auto it = history_.try_emplace(p->id()).first;
        std::deque<Point>& series = it->second;
        // A time that stands still or runs backwards, or a gap above the maximum, restarts the
        // series; a trend across it would join unrelated stretches.
        if (!series.empty() && (series.back().time >= time || time - series.back().time > maximumGap))
            series.clear();
        // A point exactly windowSeconds old stays.
        while (!series.empty() && series.front().time < time - windowSeconds)
            series.pop_front();
        series.push_back(Point{time, p->memory()});
        while (series.size() > maximumPoints)
            series.pop_front();
        // Points at the key inside the table, so keys must not move while later entries are
        // inserted.
        kept.push_back(&it->first);
    }
    // std::less orders pointers to unrelated objects consistently, which the built-in comparison
    // does not guarantee. The binary search below must use the same order.
    std::sort(kept.begin(), kept.end(), std::less<>());
    std::erase_if(history_, [&](const auto& entry) {
        return !std::binary_search(kept.begin(), kept.end(), &entry.first, std::less<>());
    });
}

std::optional<ProcessMemoryTrend> ProcessMemoryHistory::trend(const ProcessIdentity& identity) const {
    const auto it = history_.find(identity);
    // A single point spans no time, so a trend needs at least two.
    if (it == history_.end() || it->second.size() < 2) return std::nullopt;
    const auto& series = it->second;
    ProcessMemoryTrend trend;
    trend.first = series.front().bytes;
    trend.latest = series.back().bytes;
    for (const auto& point : series)
        trend.peak = std::max(trend.peak, point.bytes);
    trend.seconds = series.back().time - series.front().time;
    trend.samples = static_cast<std::int64_t>(series.size());
    return trend;
}

} // namespace pv
