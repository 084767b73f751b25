/*
 * Turns cumulative disk counters into rates by comparing each pass with the one before it.
 * updateInOrder does the comparison and replaces the stored readings; update calls it and rekeys
 * the result by identity. Both advance the same state, so a second call with the same time finds a
 * gap of 0 and gives no rates.
 */
#include "evidence/process_io_rate_tracker.hpp"

#include <cmath>

namespace pv {
namespace {

std::optional<double> rate(const std::optional<std::uint64_t>& before,
                           const std::optional<std::uint64_t>& after, double gap) {
    // The order test must precede the subtraction, since unsigned counters would wrap to a huge
    // difference. Growth from 1000 to 5000 bytes over 2 seconds gives 2000.
    if (!before || !after || *after < *before) return std::nullopt;
    const double value = static_cast<double>(*after - *before) / gap;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

} // namespace

std::vector<ProcessIORateTracker::Rates> ProcessIORateTracker::updateInOrder(const std::vector<LiveProcess>& processes,
                                                                          double time) {
    std::vector<Rates> rates;
    if (processes.empty()) {
        previous_.clear();
        return rates;
    }
    std::unordered_map<ProcessIdentity, Counter> next;
    next.reserve(processes.size());
    rates.reserve(processes.size());
    for (const auto& p : processes) {
        const Counter counter{time, p.diskReadBytes(), p.diskWrittenBytes()};
        // Stored even when no rate results, so the next pass has a baseline. A time that is not
        // finite is stored too, which leaves the following pass without rates as well.
        next[p.id()] = counter;
        Rates& r = rates.emplace_back();
        const auto it = previous_.find(p.id());
        if (it != previous_.end() && std::isfinite(time)) {
            const double gap = time - it->second.time;
            if (gap >= minimumGap && gap <= maximumGap) { // false for a gap that is not a number
                r.read = rate(it->second.read, counter.read, gap);
                r.written = rate(it->second.written, counter.written, gap);
            }
        }
    }
    previous_ = std::move(next);
    return rates;
}

std::unordered_map<ProcessIdentity, ProcessIORateTracker::Rates>
ProcessIORateTracker::update(const std::vector<LiveProcess>& processes, double time) {
    const std::vector<Rates> inOrder = updateInOrder(processes, time);
    std::unordered_map<ProcessIdentity, Rates> rates;
    rates.reserve(inOrder.size());
    // Index i is the same process in both lists; an identity listed twice keeps its last rates.
    for (std::size_t i = 0; i < inOrder.size(); ++i)
        rates[processes[i].id()] = inOrder[i];
    return rates;
}

} // namespace pv
