/*
 * Bundles a capture with its finding and series, and either analyses root causes on construction
 * or takes a finished analysis.
 */
#include "diagnosis/diagnostic_report.hpp"

#include <utility>

namespace pv {

// Analyses the member, since the parameter has already been moved from; this relies on capture_
// being declared before rootCauseAnalysis_.
DiagnosticReport::DiagnosticReport(DiagnosticCapture capture, DiagnosticFinding finding,
                                   std::vector<double> cpuSeries)
    : capture_(std::move(capture)), finding_(std::move(finding)), cpuSeries_(std::move(cpuSeries)),
      rootCauseAnalysis_(RootCauseAnalysis::analyze(capture_)) {}

// Nothing checks that the analysis belongs to this capture; the caller must ensure it.
DiagnosticReport::DiagnosticReport(DiagnosticCapture capture, DiagnosticFinding finding,
                                   std::vector<double> cpuSeries, RootCauseAnalysis analysis)
    : capture_(std::move(capture)), finding_(std::move(finding)), cpuSeries_(std::move(cpuSeries)),
      rootCauseAnalysis_(std::move(analysis)) {}

FanInvestigation DiagnosticReport::fanInvestigation() const {
    return FanInvestigation::analyze(capture_);
}

} // namespace pv
