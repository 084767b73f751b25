#pragma once

// How strongly the evidence supports a conclusion. The raw text is the label shown to the user.
// Results of analysis are never stored, so this enumeration has no JSON coding: its table only maps
// cases to labels and back.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pv {

enum class FindingConfidence { low, medium, high };

struct FindingConfidenceTable {
    static constexpr std::array<std::pair<FindingConfidence, std::string_view>, 3> entries{{
        {FindingConfidence::low, "Low confidence"},
        {FindingConfidence::medium, "Medium confidence"},
        {FindingConfidence::high, "High confidence"},
    }};
};

// The label of a confidence, e.g. "Medium confidence".
constexpr std::string_view rawValue(FindingConfidence confidence) {
    for (const auto& [c, text] : FindingConfidenceTable::entries)
        if (c == confidence) return text;
    return {};
}

// The confidence whose label is exactly `text`; none for any other text.
constexpr std::optional<FindingConfidence> findingConfidenceFromRawValue(std::string_view text) {
    for (const auto& [c, t] : FindingConfidenceTable::entries)
        if (t == text) return c;
    return std::nullopt;
}

} // namespace pv
