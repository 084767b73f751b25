// Which samples and readings the diagnosis engines take from a capture: the window bounds, readings that
// are not finite or out of range, and how the CPU average is formed.

#include "diagnosis/capture_window.hpp"
#include "diagnosis/incident_explanation.hpp"
#include "diagnosis/root_cause_analysis.hpp"

#include "diagnosis_samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

using test::at;
using test::capture;
using test::S;
using test::workload;
using Status = CauseAssessment::Status;
using ::testing::StartsWith;

constexpr double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");
constexpr double mebibytes60 = 62914560; // 60 MiB/s, above the 50 MiB/s I/O threshold

const CauseAssessment& find(const RootCauseAnalysis& r, std::string_view id) {
    for (const auto& a : r.assessments)
        if (rawValue(a.id) == id) return a;
    throw std::runtime_error("no assessment " + std::string(id));
}

DiagnosticCapture marked(std::vector<SystemSample> samples) {
    DiagnosticCapture c = capture(0, 100, std::move(samples));
    c.marker = IncidentMarker(at(50), "Typing lag", std::nullopt);
    return c;
}

TEST(CaptureWindow, ABoundThatIsNotANumberKeepsNoSample) {
    const struct {
        double start, end;
    } bounds[] = {{notANumber, 10}, {0, notANumber}, {notANumber, notANumber}};
    for (const auto& b : bounds) {
        const DiagnosticCapture c = capture(b.start, b.end, {S(1).cpu(2), S(2).cpu(2)});
        EXPECT_TRUE(diagnosis::windowSamples(c).empty()) << b.start << "..." << b.end;
        EXPECT_TRUE(diagnosis::windowSamples(c, at(1), 10).empty()) << b.start << "..." << b.end;
        EXPECT_THAT(RootCauseAnalysis::analyze(c).coverage,
                    StartsWith("0 distinct in-window samples; 2 invalid, duplicate or out-of-window"));
        EXPECT_EQ(IncidentExplanation::analyze(c).window, "Recorded window · 0 observations");
    }
    EXPECT_EQ(diagnosis::windowSamples(capture(0, 10, {S(1), S(2)})).size(), 2u);
}

// The mean adds each reading divided by the count. Ten readings of 1.625 then sum to just above 1.625 and
// print as 1.63; dividing the exact sum once would give 1.625 and print as 1.62, as the peak does.
TEST(RootCauseAnalysis, CpuAverageAddsEachReadingDividedByTheCount) {
    std::vector<SystemSample> samples;
    for (int i = 0; i < 10; ++i)
        samples.push_back(S(i).cpu(1.625));
    EXPECT_THAT(find(RootCauseAnalysis::analyze(capture(0, 20, samples)), "cpu").evidence,
                StartsWith("Average 1.63 cores; peak 1.62; 10/10 readable samples."));
}

TEST(RootCauseAnalysis, ReadingsThatAreNotFiniteOrNegativeAreLeftOut) {
    auto both = [](S a, S b) { return capture(0, 10, {a, b}); };
    auto rates = [](std::optional<double> read, std::optional<double> written) {
        return workload("a", "Copier", 0.1, 1, {}, read, written);
    };
    const std::string noThroughput = "Peak retained workload throughput: 0 KiB/s.";
    const struct {
        const char* name;
        DiagnosticCapture capture;
        std::string id;
        Status status;
        std::string evidence;
    } cases[] = {
        {"an infinite queue delay is not a delay", both(S(0).heartbeat(5, infinity), S(1).heartbeat(5, 20)),
         "monitor_response", Status::notObserved,
         "0 recorded windows contained a main-thread acknowledgement delayed by at least 100 ms."},
        {"infinite rates are no readings",
         both(S(0).workload(rates(infinity, {})), S(1).workload(rates({}, infinity))), "io",
         Status::insufficient, noThroughput},
        {"not-a-number and negative rates are no readings",
         both(S(0).workload(rates(notANumber, {})), S(1).workload(rates({}, -1))), "io", Status::insufficient,
         noThroughput},
        {"a bad rate beside a good one leaves the good one",
         both(S(0).workload(rates(mebibytes60, notANumber)), S(1).workload(rates(-1, mebibytes60))), "io",
         Status::observed, "Peak retained workload throughput: 60 MiB/s."},
        {"a negative rate does not cancel another workload's",
         both(S(0).workload(rates(mebibytes60, {})).workload(rates(-mebibytes60, {})),
              S(1).workload(rates(mebibytes60, {})).workload(rates({}, -infinity))),
         "io", Status::observed, "Peak retained workload throughput: 60 MiB/s."},
    };
    for (const auto& c : cases) {
        const RootCauseAnalysis r = RootCauseAnalysis::analyze(c.capture);
        const CauseAssessment& a = find(r, c.id);
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(a.evidence, c.evidence) << c.name;
    }
}

TEST(IncidentExplanation, ReadingsThatAreNotFiniteOrOutOfRangeAreLeftOut) {
    const std::string quiet = "No captured resource pressure explains the delay near this incident.";
    const std::string noWorkload = "No responsible workload is established by these observations.";

    // Infinite machine load is not busy capacity, and an infinite workload rate is not a heavy workload.
    EXPECT_EQ(IncidentExplanation::analyze(
                  marked({S(49).cpu(infinity).logicalCPUs(8), S(50).cpu(infinity).logicalCPUs(8)}))
                  .observed,
              quiet);
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(49).workload(workload("a", "Renderer", infinity)),
                                                   S(50).workload(workload("a", "Renderer", infinity))}))
                  .observed,
              quiet);

    // Busy capacity holds, but a workload with a negative rate is not named as its candidate.
    const IncidentExplanation busy = IncidentExplanation::analyze(marked(
        {S(49).cpu(7).logicalCPUs(8).workload(workload("g", "Ghost", -5)), S(50).cpu(7).logicalCPUs(8)}));
    EXPECT_THAT(busy.observed, StartsWith("At least 80% of the recorded CPU capacity"));
    EXPECT_EQ(busy.candidate, noWorkload);
    EXPECT_EQ(busy.reviewSearch, std::nullopt);

    // An infinite swap-out rate is not active swap-out.
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(50).pressure("Critical").swapOut(infinity)})).observed,
              "Linux memory pressure was elevated near this incident.");

    // GPU activity above 100 % is no reading; the largest valid one is reported.
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(49).gpu(150), S(50).gpu(85)})).observed,
              "GPU device activity reached 85% near this incident.");
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(50).gpu(150)})).observed, quiet);
}

} // namespace
} // namespace pv
