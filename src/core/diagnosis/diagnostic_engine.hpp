#pragma once

// Turns one timed recording into a report with a finding, and sets two reports side by side. The finding is
// a ladder of fixed rules tried in a fixed order; the first rule that holds writes it. A rule that lacks
// evidence lowers the confidence instead of guessing. The engine holds nothing: every operation is a pure
// function of its arguments and the user's number locale.

#include "diagnosis/diagnostic_comparison.hpp"
#include "diagnosis/diagnostic_finding.hpp"
#include "diagnosis/diagnostic_report.hpp"
#include "records/diagnostic_capture.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

class DiagnosticEngine {
public:
    // Lower-cased process names that count as development and build tools.
    static constexpr std::array<std::string_view, 10> buildProcessNames{
        "npm", "node", "swift", "swiftc", "xcodebuild", "clang", "cargo", "rustc", "gradle", "java"};

    DiagnosticEngine() = default;

    // Total: every capture, empty ones included, yields a report.
    DiagnosticReport analyze(const DiagnosticCapture& capture) const;

    // What the earlier report is to the later one: the check a follow-up repeats, or the saved known-good
    // baseline a fresh check is set beside. Only the titles that name the later check differ.
    enum class ComparisonBasis { followUp, savedBaseline };

    // Whether the recorded resources of `after` improved, worsened or stayed the same against `before`, or
    // why the two cannot be compared. Speaks of resources only, never of task speed. The detail leads with
    // the readings that decided the outcome.
    DiagnosticComparison compare(const DiagnosticReport& before, const DiagnosticReport& after,
                                 ComparisonBasis basis = ComparisonBasis::followUp) const;

    // --- Building blocks shared by the finding, evidence and comparison rules ---

    // Mean of the values that are finite and not negative, summed in list order; empty when none qualifies.
    static std::optional<double> average(const std::vector<double>& values);

    // Processor cores with one fraction digit in the user's current locale.
    static std::string formatCores(double cores);

    // Per lower-cased process name, the summed cores of its rows divided by the number of samples given
    // (not by the samples the name occurs in); in the order names were first seen.
    static std::vector<std::pair<std::string, double>>
    averageProcessCPU(const std::vector<const SystemSample*>& samples);

    // The memory finding's detail: the lowest headroom and the highest allocated swap.
    static std::string memoryNowDetail(std::optional<double> lowestHeadroom,
                                       std::optional<std::uint64_t> highestSwap);

    // Exactly four items, in order memory, swap, thermal, disk; total.
    static std::vector<EvidenceItem> evidenceItems(const std::vector<SystemSample>& samples);
    static std::vector<EvidenceItem> evidenceItems(const std::vector<const SystemSample*>& samples);

    // How a process name is shown in the process finding: "node" as Node, otherwise underscores become
    // spaces and every word is capitalised ("baloo_file" as Baloo File).
    static std::string displayName(std::string_view lowerCasedName);

private:
    DiagnosticReport incidentReport(const DiagnosticCapture& capture) const;
};

} // namespace pv
