#pragma once

// One analysed capture: the capture itself, the engine's finding, the processor series the report charts,
// and the root-cause analysis of the capture. Never stored: reports are rebuilt from captures, and every
// rebuild analyses the capture again.

#include "diagnosis/diagnostic_finding.hpp"
#include "diagnosis/root_cause_analysis.hpp"
#include "investigations/fan_investigation.hpp"
#include "records/diagnostic_capture.hpp"

#include <vector>

namespace pv {

class DiagnosticEngine;

class DiagnosticReport {
public:
    // Keeps the three arguments unchanged and analyses the capture's root causes once, here; reading the
    // analysis later never recomputes it.
    DiagnosticReport(DiagnosticCapture capture, DiagnosticFinding finding, std::vector<double> cpuSeries);

    const DiagnosticCapture& capture() const { return capture_; }
    const DiagnosticFinding& finding() const { return finding_; }
    // Machine processor readings, cores in use, of the samples the engine used, in sample order.
    const std::vector<double>& cpuSeries() const { return cpuSeries_; }
    const RootCauseAnalysis& rootCauseAnalysis() const { return rootCauseAnalysis_; }

    // The fans-and-heat investigation of the capture, computed afresh on every call and never held.
    FanInvestigation fanInvestigation() const;

    bool operator==(const DiagnosticReport&) const = default;

private:
    friend class DiagnosticEngine;
    // The engine's incident path has already analysed this very capture to word its finding; the analysis
    // is a pure function of the capture, so the report takes that result rather than computing it twice.
    DiagnosticReport(DiagnosticCapture capture, DiagnosticFinding finding, std::vector<double> cpuSeries,
                     RootCauseAnalysis analysis);

    DiagnosticCapture capture_;
    DiagnosticFinding finding_;
    std::vector<double> cpuSeries_;
    RootCauseAnalysis rootCauseAnalysis_;
};

} // namespace pv
