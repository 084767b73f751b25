#pragma once

// Swap-in and swap-out rates from two successive readings of the kernel's cumulative swap counters.

#include <cstdint>
#include <optional>

namespace pv {

struct SwapRateTracker {
    // Shortest and longest interval over which a rate is measured, in seconds. Shorter gaps give noisy
    // rates; longer ones (a sleep, a stalled pass) would average over something else entirely.
    static constexpr double minimumInterval = 0.1;
    static constexpr double maximumInterval = 30;

    // One snapshot of the swap counters.
    struct Counter {
        double time = 0;            // seconds since the reader's origin, on a clock that runs through sleep
        std::uint64_t pageSize = 0; // bytes per page at that read
        std::uint64_t incoming = 0; // cumulative pages swapped in
        std::uint64_t outgoing = 0; // cumulative pages swapped out
        bool operator==(const Counter&) const = default;
    };

    struct Rates {
        double incoming = 0; // bytes per second
        double outgoing = 0; // bytes per second
        double interval = 0; // seconds
        bool operator==(const Rates&) const = default;
    };

    // The counter of the previous read; absent at the start of a window and after a failed read.
    std::optional<Counter> previous;

    // The rates since the previous counter, or absent when none can be measured: no previous or new
    // counter, a time that is not finite, a page size of 0 or one that changed, a counter that went down
    // (the counters were reset), an interval outside minimumInterval...maximumInterval, or a rate that is
    // not a finite number >= 0. Whatever the outcome, `counter` becomes the previous one.
    std::optional<Rates> update(std::optional<Counter> counter);
};

} // namespace pv
