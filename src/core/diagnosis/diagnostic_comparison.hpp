#pragma once

// How a later report compares with an earlier one. Never stored and without a JSON form.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

// The direction of a comparison; the raw text equals the case name.
enum class ComparisonOutcome { improved, unchanged, worsened, inconclusive };

struct ComparisonOutcomeTable {
    static constexpr std::array<std::pair<ComparisonOutcome, std::string_view>, 4> entries{{
        {ComparisonOutcome::improved, "improved"},
        {ComparisonOutcome::unchanged, "unchanged"},
        {ComparisonOutcome::worsened, "worsened"},
        {ComparisonOutcome::inconclusive, "inconclusive"},
    }};
};

// The word of an outcome, e.g. "improved".
constexpr std::string_view rawValue(ComparisonOutcome outcome) {
    for (const auto& [c, text] : ComparisonOutcomeTable::entries)
        if (c == outcome) return text;
    return {};
}

// The outcome whose word is exactly `text`; none for any other text.
constexpr std::optional<ComparisonOutcome> comparisonOutcomeFromRawValue(std::string_view text) {
    for (const auto& [c, t] : ComparisonOutcomeTable::entries)
        if (t == text) return c;
    return std::nullopt;
}

struct DiagnosticComparison {
    ComparisonOutcome outcome = ComparisonOutcome::inconclusive;
    // The one-line conclusion shown.
    std::string title;
    // The explanation and its limits.
    std::string detail;
    // Change of average machine processor use in cores, later minus earlier; empty when not computed.
    std::optional<double> cpuDelta;
    // Change of memory headroom ratio, later minus earlier; empty when not computed.
    std::optional<double> memoryHeadroomDelta;

    bool operator==(const DiagnosticComparison&) const = default;
};

} // namespace pv
