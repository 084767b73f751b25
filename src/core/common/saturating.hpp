#pragma once

#include <concepts>
#include <limits>
#include <type_traits>

namespace pv {

// a + b, clamped at the type's limits instead of overflowing: counts read from stored files or the kernel
// may be anything the type holds.
template <std::integral T> constexpr T saturatingAdd(T a, T b) {
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    if constexpr (std::is_unsigned_v<T>)
        return std::numeric_limits<T>::max();
    else
        return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

} // namespace pv
