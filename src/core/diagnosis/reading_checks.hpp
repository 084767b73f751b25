#pragma once

// The checks the diagnosis engines apply to a sample's readings before they use them. A reading that fails
// counts as missing, never as zero.

#include <cmath>
#include <optional>

namespace pv::diagnosis {

// A processor load, byte count or rate that can be used: a finite number, zero or more.
inline bool finiteNonNegative(double value) {
    return std::isfinite(value) && value >= 0;
}

// A memory headroom ratio that can be used: a finite fraction within 0...1.
inline bool validHeadroom(double ratio) {
    return std::isfinite(ratio) && ratio >= 0 && ratio <= 1;
}

inline bool validHeadroom(const std::optional<double>& ratio) {
    return ratio && validHeadroom(*ratio);
}

} // namespace pv::diagnosis
