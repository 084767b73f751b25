#pragma once

#include <cstddef>

namespace pv {

// The windowed program's use of the C library's allocator.
//
// glibc gives every thread that allocates while another holds the heap an arena of its own, up to eight per
// processor, and memory freed in an arena stays with it; it also raises its threshold for mapping a large
// block on its own each time such a block is freed, so the process lists of a crowded machine (a megabyte
// and more, made and dropped on every pass by different threads) end up inside the heaps, and the holes
// they leave are not given back. Under steady process churn that made the resident size of the window grow
// without end. Two arenas and a fixed threshold keep it level, for a few percent more processor time at
// 5,000 processes and none at a few hundred, where no list reaches the threshold.
struct HeapLimits {
    static constexpr int arenas = 2;
    // Blocks at least this large are mapped on their own and given back when freed; free memory above this
    // much at the top of a heap is given back too.
    static constexpr std::size_t ownMappingBytes = 256 * 1024;

    // Sets the limits; call before any thread other than the first is started.
    static void apply();
};

} // namespace pv
