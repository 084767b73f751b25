/*
 * Pins glibc's process-wide malloc settings; setting a threshold explicitly also stops glibc
 * adjusting it.
 */
#include "application/heap_limits.hpp"

#include <malloc.h>

namespace pv {

void HeapLimits::apply() {
    mallopt(M_ARENA_MAX, arenas);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(ownMappingBytes));
}

} // namespace pv
