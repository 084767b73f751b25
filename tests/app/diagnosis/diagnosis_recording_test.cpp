// The life of a recording: the starters' guards, references and lengths, success, cancellation and a
// recording that replaces a running one, on the fallback recorder and on the live model.

#include "capture_builder.hpp"
#include "diagnosis_fixture.hpp"

#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/diagnostic_fixtures.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace pv::test {
namespace {

using DiagnosisRecording = DiagnosisFixture;

// Each test builds a DiagnosisViewModel on the fixture's services, calls a starter, waits with
// finished(model) and then reads the report, baseline, comparison and error left on the model.
// captureLasting makes synthetic captures near one fixed date, and analysed turns them into the
// reports used as shown or saved references. Tests that must look at a recording in progress hold
// the fixture's clock first and wait until the recorder is pausing on it. The live tests hand the
// model a FakeLiveSource instead and drive its requests by hand. Expected comparisons are
// recomputed with a fresh DiagnosticEngine, so they hold only while equal captures give equal
// reports.
DiagnosticCapture captureLasting(double seconds, int samples, double start = 0) {
    return evenCapture(SampleBuilder().complete(1), Date{700000000 + start}, seconds, samples);
}

DiagnosticReport analysed(const DiagnosticCapture& capture) { return DiagnosticEngine().analyze(capture); }

TEST_F(DiagnosisRecording, PlainRecordingWithoutBaselineOnTheRecorder) {
    DiagnosisViewModel model(services());
    QSignalSpy progress(&model, &DiagnosisViewModel::progressChanged);
    model.startRecording();
    // The flag must be up as soon as the starter returns, before any event is processed.
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(model.report());
    ASSERT_TRUE(finished(model));

    ASSERT_TRUE(model.report());
    // Fifteen simulated seconds at one-second intervals: the last sample is the first at the deadline.
    EXPECT_EQ(model.report()->capture().duration(), 15);
    // Samples fall on seconds 0, 1, 2 and so on to 15, so fifteen intervals give sixteen samples.
    EXPECT_EQ(model.report()->capture().samples.size(), 16u);
    EXPECT_FALSE(model.baselineReport());
    EXPECT_FALSE(model.comparison());
    EXPECT_FALSE(model.comparisonFromSavedBaseline());
    EXPECT_FALSE(model.errorMessage());
    ASSERT_EQ(model.recentReports().size(), 1u);
    EXPECT_EQ(notices, std::vector<QString>{"Performance diagnosis complete|Open PulseVorix to review the report."});
    // The last progress value may arrive after the recording has ended. The result of the wait is
    // dropped because the next line then reports the actual value if it never reaches 1.
    waitFor([&] { return model.progress() == 1; });
    EXPECT_EQ(model.progress(), 1);
}

TEST_F(DiagnosisRecording, PlainRecordingComparesWithTheSavedBaseline) {
    DiagnosisViewModel model(services());
    const DiagnosticReport saved = analysed(captureLasting(15, 6));
    // The save has to be complete before the recording starts, since the baseline is picked up at
    // the start.
    await(model.saveKnownGoodBaseline(saved));
    ASSERT_EQ(model.savedBaselineReport(), saved);

    model.setSelectedLength(CaptureLength::standard);
    model.startRecording();
    // The reference is already in place while the recording runs; the comparison itself needs the
    // new report and is checked after the end.
    EXPECT_EQ(model.baselineReport(), saved);
    EXPECT_TRUE(model.comparisonFromSavedBaseline());
    ASSERT_TRUE(finished(model));
    EXPECT_EQ(model.report()->capture().duration(), 120);
    EXPECT_EQ(model.baselineReport(), saved);
    EXPECT_TRUE(model.comparisonFromSavedBaseline());
    // The argument order matters: the reference goes first, the new report second. The two may
    // differ in length, here 15 seconds against 120.
    EXPECT_EQ(model.comparison(), DiagnosticEngine().compare(saved, *model.report()));
}

TEST_F(DiagnosisRecording, SlowMomentOnTheRecorderLastsThirtySecondsWithoutMarker) {
    DiagnosisViewModel model(services());
    model.markSlowMoment();
    ASSERT_TRUE(finished(model));
    // Thirty seconds belong to the slow moment itself; a plain recording with the untouched length
    // selection lasts 15.
    EXPECT_EQ(model.report()->capture().duration(), 30);
    EXPECT_FALSE(model.report()->capture().marker);
    EXPECT_FALSE(model.baselineReport());
    EXPECT_FALSE(model.comparison());
}

TEST_F(DiagnosisRecording, FanCheckLengthFollowsTheShownReport) {
    struct Case {
        double shown;
        double recorded;
        CaptureLength length;
    };
    // The limit lies at 60 seconds and includes it: a shown report of 60 asks for a standard
    // recording of 120 seconds, one of 59.9 for a quick one of 15.
    for (const Case& c : {Case{60, 120, CaptureLength::standard}, Case{59.9, 15, CaptureLength::quick}}) {
        DiagnosisViewModel model(services());
        const DiagnosticReport shown = analysed(captureLasting(c.shown, 5));
        model.review(shown);
        model.recordFanCheck();
        EXPECT_EQ(model.selectedLength(), c.length);
        // The report on screen becomes the reference at the moment of the call, without being
        // saved, which is why the saved-baseline flag stays down.
        EXPECT_EQ(model.baselineReport(), shown);
        EXPECT_FALSE(model.comparisonFromSavedBaseline());
        ASSERT_TRUE(finished(model));
        EXPECT_EQ(model.report()->capture().duration(), c.recorded) << c.shown;
        EXPECT_EQ(model.comparison(), DiagnosticEngine().compare(shown, *model.report()));
    }
}

TEST_F(DiagnosisRecording, FollowUpLengthsRefusalsAndIgnoredRequests) {
    struct Case {
        double baseline;
        int samples;
        std::optional<double> recorded; // none: refused with the message
    };
    // A follow-up copies the length of its baseline up to a cap: 200 seconds become 120, while 3
    // seconds with two samples stay 3. The refusals test the two conditions separately: 2.5
    // seconds is too short despite four samples, and one sample is too few despite 10 seconds.
    for (const Case& c : {Case{200, 10, 120}, Case{3, 2, 3}, Case{2.5, 4, std::nullopt}, Case{10, 1, std::nullopt}}) {
        DiagnosisViewModel model(services());
        model.review(analysed(captureLasting(c.baseline, c.samples)));
        // Raised by hand so that both outcomes can be seen: an accepted start lowers the flag, a
        // refused one leaves it up.
        model.setPreparingFollowUp(true);
        model.recordFollowUp("open the mail app", ReportedChange::quit, "closed the browser", true);
        if (!c.recorded) {
            EXPECT_FALSE(model.isRecording());
            EXPECT_EQ(model.errorMessage(),
                      "The original incident needs at least two observations after its marker for a follow-up. "
                      "Record a new incident.");
            // The preparation stays open after a refusal, so the message can be shown where the
            // request was made.
            EXPECT_TRUE(model.preparingFollowUp());
            continue;
        }
        EXPECT_FALSE(model.preparingFollowUp());
        ASSERT_TRUE(finished(model));
        const DiagnosticCapture& made = model.report()->capture();
        EXPECT_EQ(made.duration(), *c.recorded) << c.baseline;
        ASSERT_TRUE(made.followUp);
        EXPECT_EQ(made.followUp->task, "open the mail app");
        EXPECT_EQ(made.followUp->outcome, ReportedOutcome::notAssessed);
        // The follow-up is compared with its own baseline, also when reopened later.
        EXPECT_EQ(model.baselineReport(), analysed(made.followUp->baseline.capture()));
        EXPECT_EQ(model.comparison(), DiagnosticEngine().compare(*model.baselineReport(), *model.report()));
        EXPECT_FALSE(model.comparisonFromSavedBaseline());
    }

    // A blank task or a missing confirmation is ignored without a message.
    DiagnosisViewModel model(services());
    // Twenty seconds with five samples are enough for a follow-up, so only the blank task or the
    // missing confirmation can stop the two requests below.
    model.review(analysed(captureLasting(20, 5)));
    model.recordFollowUp(" \n\t", ReportedChange::none, "", true);
    model.recordFollowUp("open mail", ReportedChange::none, "", false);
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(DiagnosisRecording, StartersOtherThanStartDoNothingWhileRecording) {
    // With the clock held the recording cannot reach its deadline, so the calls below surely meet
    // a running one.
    clock->hold(true);
    DiagnosisViewModel model(services());
    model.review(analysed(captureLasting(20, 5)));
    model.startRecording();
    ASSERT_TRUE(waitFor([&] { return clock->pausing(); }));
    // The spy is created after review, whose own change of report would otherwise be counted.
    QSignalSpy reports(&model, &DiagnosisViewModel::reportChanged);
    model.markSlowMoment();
    model.recordFanCheck();
    // Task, confirmation and baseline would all pass here, so the running recording is the one
    // reason to ignore the request.
    model.recordFollowUp("open mail", ReportedChange::none, "", true);
    model.performRecommendedAction();
    EXPECT_EQ(reports.count(), 0);
    EXPECT_FALSE(model.preparingFollowUp());
    EXPECT_EQ(model.menuStatus(), QString::fromUtf8("Recording diagnosis \u00B7 0%"));
    // Cancelling has to end the recording although the clock is still held; the wait lets it
    // unwind before the model is destroyed.
    model.cancelRecording();
    ASSERT_TRUE(finished(model));
}

TEST_F(DiagnosisRecording, CancellingRestoresThePreviousReportAndItsFollowUpComparison) {
    DiagnosisViewModel model(services());
    // A saved baseline, and a shown follow-up report: the recording compares with the saved baseline.
    await(model.saveKnownGoodBaseline(analysed(captureLasting(15, 4, 5000))));
    // The follow-up starts at second 100, after its baseline, which runs from 0 to 20. The saved
    // baseline differs from both in start and length, so the checks below can tell which reference
    // is shown.
    DiagnosticCapture followed = captureLasting(20, 6, 100);
    followed.followUp = FollowUpEvidence(FollowUpBaseline(captureLasting(20, 6)), "open mail", ReportedChange::waited,
                                         "", true, ReportedOutcome::notAssessed);
    const DiagnosticReport shown = analysed(followed);
    model.review(shown);

    clock->hold(true);
    model.startRecording();
    // Starting has swapped the follow-up's own reference for the saved one; this is the state that
    // cancelling must undo.
    EXPECT_TRUE(model.comparisonFromSavedBaseline());
    ASSERT_TRUE(waitFor([&] { return clock->pausing(); }));
    model.cancelRecording();
    ASSERT_TRUE(finished(model));

    EXPECT_EQ(model.errorMessage(), "The recording was cancelled. No changes were made.");
    EXPECT_EQ(model.report(), shown);
    // The reference is rebuilt from the evidence inside the shown report, not left at the saved
    // baseline the recording had used.
    EXPECT_EQ(model.baselineReport(), analysed(followed.followUp->baseline.capture()));
    EXPECT_EQ(model.comparison(), DiagnosticEngine().compare(*model.baselineReport(), shown));
    EXPECT_FALSE(model.comparisonFromSavedBaseline());
    // A cancelled recording leaves neither an entry in the recent list nor a notice.
    EXPECT_TRUE(model.recentReports().empty());
    EXPECT_TRUE(notices.empty());
    // A report is shown, but the last diagnosis failed.
    EXPECT_EQ(model.menuStatus(), "Last diagnosis needs attention");
}

TEST_F(DiagnosisRecording, ANewRecordingReplacesARunningOneCleanly) {
    clock->hold(true);
    DiagnosisViewModel model(services());
    // The signal carries the new state as its first argument, so the spy keeps the whole sequence
    // of starts and ends for the check below.
    QSignalSpy recording(&model, &DiagnosisViewModel::recordingChanged);
    model.startRecording();
    ASSERT_TRUE(waitFor([&] { return clock->pausing(); }));
    model.setSelectedLength(CaptureLength::standard);
    model.startRecording();
    // The first recording unwinds; its cancellation must not touch the second one's state.
    QCoreApplication::processEvents();
    waitFor([&] { return clock->pausing(); });
    // Extra rounds give late work of the first recording a chance to run, so that a stray effect
    // would show up in the checks that follow.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(model.errorMessage());
    // A false here would mean that the end of the replaced recording was announced as the end of
    // the new one.
    for (const QList<QVariant>& change : recording) EXPECT_TRUE(change.at(0).toBool());

    clock->hold(false);
    ASSERT_TRUE(finished(model));
    EXPECT_FALSE(model.errorMessage());
    ASSERT_TRUE(model.report());
    // The length was changed between the two starts, so 120 seconds prove that the second
    // recording finished; the first would have given 15.
    EXPECT_EQ(model.report()->capture().duration(), 120);
    EXPECT_EQ(model.recentReports().size(), 1u);
}

TEST_F(DiagnosisRecording, LiveRoadPassesTheMarkerAndRecordsThroughTheModel) {
    auto live = std::make_shared<FakeLiveSource>();
    live->foreground = ForegroundEvidence("Editor", std::string("org.example.Editor"), Date{800000000});
    DiagnosisViewModel model(services());
    model.setLiveSource(live);
    model.setSelectedSymptom(ReportedSymptom::typing);
    model.markSlowMoment();
    // The request reaches the source within the call, without an event being processed. The
    // assertion also guards the indexing below.
    ASSERT_EQ(live->requests.size(), 1u);
    EXPECT_EQ(live->requests[0].duration, 30);
    ASSERT_TRUE(live->requests[0].marker);
    EXPECT_EQ(live->requests[0].marker->symptom, "Typing lag");
    EXPECT_EQ(live->requests[0].marker->foreground, live->foreground);

    live->requests[0].progress(0.29);
    waitFor([&] { return model.progress() == 0.29; });
    // In double arithmetic 0.29 times 100 is 28.999999999999996, and the status drops the fraction
    // instead of rounding, which gives 28.
    EXPECT_EQ(model.menuStatus(), QString::fromUtf8("Recording diagnosis \u00B7 28%"));

    DiagnosticCapture made = captureLasting(30, 8);
    // The marker travels out with the request and has to come back inside the capture, so the test
    // puts it there before completing.
    made.marker = live->requests[0].marker;
    live->complete(made);
    ASSERT_TRUE(finished(model));
    EXPECT_EQ(model.report()->capture().marker, made.marker);
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(DiagnosisRecording, LiveRoadRestartWaitsForTheCancelledCaptureAndIsNeverRefused) {
    auto live = std::make_shared<FakeLiveSource>();
    DiagnosisViewModel model(services());
    model.setLiveSource(live);
    model.startRecording();
    // Copied before the restart, because the second request grows the list and may move its
    // elements.
    auto firstProgress = live->requests.at(0).progress;
    model.startRecording();
    // The second request is not there at once: the model holds it back until the cancelled capture
    // has ended, so the test has to wait for it.
    ASSERT_TRUE(waitFor([&] { return live->requests.size() == 2; }));
    // A request sent while the first capture was still busy would have been counted as a refusal.
    EXPECT_EQ(live->refusals, 0);
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(model.errorMessage());

    // A late value of the replaced recording never shows as the new one's progress.
    firstProgress(0.8);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(model.progress(), 0);

    live->complete(captureLasting(15, 5));
    ASSERT_TRUE(finished(model));
    EXPECT_FALSE(model.errorMessage());
    EXPECT_EQ(model.recentReports().size(), 1u);
}

TEST_F(DiagnosisRecording, LiveRefusalAndCancellationTexts) {
    auto live = std::make_shared<FakeLiveSource>();
    // A paused source turns the request down, and the model puts its own opening words before the
    // reason.
    live->paused = true;
    DiagnosisViewModel model(services());
    model.setLiveSource(live);
    model.startRecording();
    ASSERT_TRUE(finished(model));
    EXPECT_EQ(model.errorMessage(),
              "The recording could not finish: Resume monitoring and finish any reviewed action before recording.");

    live->paused = false;
    model.startRecording();
    model.cancelRecording();
    ASSERT_TRUE(finished(model));
    EXPECT_EQ(model.errorMessage(), "The recording was cancelled. No changes were made.");
    // Cancelling must also release the source, or the next live recording would find it occupied.
    EXPECT_FALSE(live->busy);

    // Once the live model is gone, the fallback recorder takes over.
    live->alive = false;
    model.startRecording();
    ASSERT_TRUE(finished(model));
    // One request in total: the cancelled start made it, while the refused start and the one on
    // the fallback recorder added none.
    EXPECT_EQ(live->requests.size(), 1u);
    EXPECT_EQ(model.report()->capture().duration(), 15);
}

TEST_F(DiagnosisRecording, PreviewModeShowsTheFixturesAndNeverReadsTheStores) {
    // Stored runs that the preview must not show.
    DiagnosticHistoryStore(historyPath()).save({captureLasting(15, 3)});
    // Kept to show at the end that nothing rewrote the history file.
    const auto before = std::filesystem::last_write_time(historyPath());
    DiagnosisViewModel model(services(true));
    const DiagnosticEngine engine;
    const DiagnosticReport build = engine.analyze(DiagnosticFixtures::temporaryBuildCapture());
    const DiagnosticReport settled = engine.analyze(DiagnosticFixtures::settledCapture());
    EXPECT_EQ(model.report(), settled);
    EXPECT_EQ(model.baselineReport(), build);
    EXPECT_EQ(model.comparison(), engine.compare(build, settled));
    EXPECT_FALSE(model.comparisonFromSavedBaseline());
    // The history counts as loaded from the start, and the explicit load below must not bring in
    // the stored run either.
    EXPECT_TRUE(model.historyLoaded());
    await(model.loadHistory());
    EXPECT_TRUE(model.recentReports().empty());
    EXPECT_FALSE(model.savedBaselineReport());
    // A built-in example is never kept as the baseline.
    QSignalSpy errors(&model, &DiagnosisViewModel::baselineStorageErrorChanged);
    // The report on screen is the settled example, so the request is dropped quietly: no file is
    // written and no storage error is signalled.
    await(model.saveKnownGoodBaseline(*model.report()));
    EXPECT_FALSE(std::filesystem::exists(baselinePath()));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(std::filesystem::last_write_time(historyPath()), before);
}

} // namespace
} // namespace pv::test
