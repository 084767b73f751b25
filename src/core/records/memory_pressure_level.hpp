#pragma once

// The kernel's memory-pressure level of one pass. Incident evidence records it by its text, and a stored
// capture may hold any text, so readers of records parse the text and treat one outside the table as no
// level at all.

#include "common/json.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace pv {

enum class MemoryPressureLevel {
    normal,
    warning,
    critical,
    // The pressure file reads but does not hold the lines and numbers expected of it.
    unknown,
    // The pressure file cannot be read (a kernel without pressure stall information).
    unavailable,
};

template <> struct JsonEnumTable<MemoryPressureLevel> {
    static constexpr std::array entries{
        std::pair{MemoryPressureLevel::normal, std::string_view("Normal")},
        std::pair{MemoryPressureLevel::warning, std::string_view("Warning")},
        std::pair{MemoryPressureLevel::critical, std::string_view("Critical")},
        std::pair{MemoryPressureLevel::unknown, std::string_view("Unknown")},
        std::pair{MemoryPressureLevel::unavailable, std::string_view("Unavailable")},
    };
};

} // namespace pv
