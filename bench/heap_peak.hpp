#pragma once

// Peak heap memory of a benchmark: the bytes the program's own allocations hold at once, counted by
// replacing the global operator new and delete. Include this header in exactly one source file of a
// benchmark executable (it defines the replacement operators).
//
//     const std::size_t base = pv::bench::HeapPeak::restart();
//     ... work ...
//     peak = std::max(peak, pv::bench::HeapPeak::since(base));

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

// The memory from the replaced operator new is malloc's, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace pv::bench {

class HeapPeak {
public:
    // Starts a new peak at what is held now, and returns that as the base of `since`.
    static std::size_t restart() {
        const std::size_t now = now_.load();
        peak_.store(now);
        return now;
    }
    // The most held above `base` since the last restart.
    static std::size_t since(std::size_t base) { return peak_.load() - base; }

    static void* counted(void* p) {
        if (p == nullptr) throw std::bad_alloc();
        const std::size_t size = malloc_usable_size(p);
        const std::size_t now = now_.fetch_add(size) + size;
        std::size_t peak = peak_.load();
        while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
        }
        return p;
    }
    static void released(void* p) {
        if (p == nullptr) return;
        now_.fetch_sub(malloc_usable_size(p));
        std::free(p);
    }

private:
    static inline std::atomic<std::size_t> now_{0};
    static inline std::atomic<std::size_t> peak_{0};
};

} // namespace pv::bench

void* operator new(std::size_t n) {
    return pv::bench::HeapPeak::counted(std::malloc(n));
}
void* operator new[](std::size_t n) {
    return pv::bench::HeapPeak::counted(std::malloc(n));
}
void operator delete(void* p) noexcept {
    pv::bench::HeapPeak::released(p);
}
void operator delete[](void* p) noexcept {
    pv::bench::HeapPeak::released(p);
}
void operator delete(void* p, std::size_t) noexcept {
    pv::bench::HeapPeak::released(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    pv::bench::HeapPeak::released(p);
}
#pragma GCC diagnostic pop
