// A recording through the real live model over this machine.

#include "capture_builder.hpp"
#include "diagnosis_fixture.hpp"

#include "../live/live_model_services.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "live/model/live_view_model.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace pv::test {
namespace {

using DiagnosisLiveModel = DiagnosisFixture;

// Follows one follow-up recording from the request, through the live model, to the finished
// report. Readings differ between machines, so the checks use bounds, presence and the processor
// count instead of fixed values.
TEST_F(DiagnosisLiveModel, AThreeSecondRecordingHoldsThisMachinesReadings) {
    ScriptedServices scripted;
    auto liveServices = scripted.services();
    liveServices.sampler = std::make_shared<WorkloadLiveSampler>();
    liveServices.clock = Clock::system();
    LiveViewModel live(std::move(liveServices));
    // One pass beforehand gives the model its processor rates, so even a recording that a loaded machine
    // lets take only one pass holds processor use.
    const QFuture<void> warmed = live.refresh(false);
    ASSERT_TRUE(waitFor([&] { return warmed.isFinished(); }, 120000));
    DiagnosisViewModel model(services());
    // `live` is declared before `model` and so outlives it, which keeps this pointer valid for the
    // model's whole life.
    model.setLiveSource(&live);
    EXPECT_EQ(model.liveSource(), &live);

    // A follow-up of a 3 s incident is the shortest recording there is.
    const DiagnosticCapture incident = evenCapture(SampleBuilder().cpu(1), Date::now().adding(-60), 3, 2);
    model.review(DiagnosticEngine().analyze(incident));
    // Together with `after` this brackets the recording in real time; a reading from outside it,
    // or from the fixture's simulated clock, would fall out of range.
    const Date before = Date::now();
    model.recordFollowUp("open the editor", ReportedChange::none, "", true);
    ASSERT_TRUE(model.isRecording());
    // Shows that the recording went to the live model and not to the fixture's own recorder.
    EXPECT_TRUE(live.capturingIncident());
    ASSERT_TRUE(waitFor([&] { return !model.isRecording(); }, 120000));
    const Date after = Date::now();

    ASSERT_FALSE(model.errorMessage()) << *model.errorMessage();
    ASSERT_TRUE(model.report());
    EXPECT_FALSE(live.capturingIncident());
    const DiagnosticCapture& made = model.report()->capture();
    EXPECT_GE(made.duration(), 3);
    ASSERT_TRUE(made.followUp);
    ASSERT_FALSE(made.samples.empty());
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (const SystemSample& sample : made.samples) {
        EXPECT_GE(sample.timestamp, before);
        EXPECT_LE(sample.timestamp, after);
        ASSERT_TRUE(sample.incident);
        EXPECT_EQ(sample.incident->logicalCPUs, processors);
        EXPECT_GT(sample.incident->readableProcesses, 0);
        ASSERT_TRUE(sample.memoryHeadroomRatio);
        EXPECT_GT(*sample.memoryHeadroomRatio, 0);
        EXPECT_LE(*sample.memoryHeadroomRatio, 1);
    }
    // One sample with both is enough, as a single pass may lack processor use or processes.
    EXPECT_TRUE(std::any_of(made.samples.begin(), made.samples.end(),
                            [](const SystemSample& s) { return s.usedCPUCores && !s.processes.empty(); }));
    // The expected comparison is worked out again from the baseline stored inside the evidence, so
    // the report is shown to carry all it needs.
    EXPECT_EQ(model.comparison(),
              DiagnosticEngine().compare(DiagnosticEngine().analyze(made.followUp->baseline.capture()), *model.report()));
}

} // namespace
} // namespace pv::test
