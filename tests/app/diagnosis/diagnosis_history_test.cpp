// Recent runs and the known-good baseline on disk, outcomes, and the exchange actions.

#include "capture_builder.hpp"
#include "diagnosis_fixture.hpp"

#include "diagnosis/diagnostic_engine.hpp"
#include "exchange/profile_importer.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sys/stat.h>

namespace pv::test {
namespace {

using DiagnosisHistory = DiagnosisFixture;

// Equal arguments give equal captures, so a test can save run(300) and later compare what was
// loaded with a freshly built run(300). `start` is added to a fixed reference date: run(300)
// begins after run(200), and a larger number means a newer run. The reference lies well before the
// 800000000 at which the fixture's clocks begin, so runs recorded during a test are newer than the
// ones stored by hand.
DiagnosticCapture run(double start, double seconds = 15) {
    return evenCapture(SampleBuilder().cpu(0.4), Date{700000000 + start}, seconds, 3);
}

// The stores hold captures while the model hands out reports, so an expected report is made by
// running the engine over the same capture. The comparisons rely on equal captures giving equal
// reports.
DiagnosticReport analysed(const DiagnosticCapture& capture) { return DiagnosticEngine().analyze(capture); }

// The baseline travels inside the follow-up evidence, so reviewing this capture gives a comparison
// without any saved baseline. followedUp(5000) carries run(4000, 20) as its baseline. The outcome
// starts as notAssessed, so a later `better` or `worse` can be told from the stored state.
DiagnosticCapture followedUp(double start) {
    DiagnosticCapture capture = run(start, 20);
    capture.followUp = FollowUpEvidence(FollowUpBaseline(run(start - 1000, 20)), "open mail", ReportedChange::waited,
                                        "", true, ReportedOutcome::notAssessed);
    return capture;
}

// A missing file leaves the zeroed struct as it is, so the result is 0 and a comparison with 0600
// fails.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    return info.st_mode & 0777;
}

// Makes one run more than the limit, then looks at the list in memory and at the file separately,
// since the file is written by queued saves.
TEST_F(DiagnosisHistory, TheEleventhReportTrimsToTenInMemoryAndOnDisk) {
    auto model = std::make_unique<DiagnosisViewModel>(services());
    await(model->loadHistory());
    for (int i = 0; i < 11; ++i) {
        // The clock is not held, so the recorder's pauses pass at once; waiting for each outcome
        // keeps the eleven recordings from overlapping.
        model->startRecording();
        ASSERT_TRUE(finished(*model));
    }
    ASSERT_EQ(model->recentReports().size(), 10u);
    // Copied out now, because the model that owns the list is destroyed before the file is read.
    const Date newest = model->recentReports().front().capture().startedAt;
    EXPECT_EQ(model->report(), model->recentReports().front());
    // The new model is built before the old one is destroyed, so both exist for a moment over the
    // same file. That does no harm as the new one has not been asked to load.
    model = std::make_unique<DiagnosisViewModel>(services()); // the old one drains its queued saves

    const auto stored = DiagnosticHistoryStore(historyPath()).load();
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored.front().startedAt, newest);
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(modeOf(historyPath()), 0600u);
}

// Covers three loads: a first one with both files present, a repeated one, and a first one with
// neither file present.
TEST_F(DiagnosisHistory, LoadsOnceAndKeepsStoredOrder) {
    DiagnosticHistoryStore(historyPath()).save({run(300), run(200), run(100)});
    KnownGoodBaselineStore(baselinePath()).save(run(50));
    DiagnosisViewModel model(services());
    await(model.loadHistory());
    ASSERT_EQ(model.recentReports().size(), 3u);
    EXPECT_EQ(model.recentReports()[0], analysed(run(300)));
    EXPECT_EQ(model.recentReports()[2], analysed(run(100)));
    EXPECT_EQ(model.savedBaselineReport(), analysed(run(50)));

    // A second load reads nothing.
    DiagnosticHistoryStore(historyPath()).save({run(400)});
    await(model.loadHistory());
    // The file now holds one run, so a second read that replaced the list would give 1 and one
    // that merged would give 4.
    EXPECT_EQ(model.recentReports().size(), 3u);

    // A missing history and baseline leave a shown baseline in place.
    DiagnosisViewModel fresh(services());
    await(fresh.saveKnownGoodBaseline(analysed(run(60))));
    // The file still holds run(400) from the step above and the baseline was written a moment ago;
    // both must go so that the load finds neither.
    std::filesystem::remove(historyPath());
    std::filesystem::remove(baselinePath());
    // This is the first load of `fresh`, so unlike the repeated load above it does look at the
    // disk.
    await(fresh.loadHistory());
    EXPECT_TRUE(fresh.recentReports().empty());
    EXPECT_EQ(fresh.savedBaselineReport(), analysed(run(60)));
}

// The model has to merge here: the new run goes in front of the three stored ones, in memory and
// then in the file.
TEST_F(DiagnosisHistory, AReportAcceptedBeforeTheHistoryLoadedNeverOverwritesStoredRuns) {
    DiagnosticHistoryStore(historyPath()).save({run(300), run(200), run(100)});
    {
        // The inner block ends this model's life, which drains its queued saves before the file is
        // read below.
        DiagnosisViewModel model(services());
        // Recorded from the menu before the dashboard ever asked for the history.
        model.startRecording();
        ASSERT_TRUE(finished(model));
        // The report is published when the recording ends, but the stored runs may join it later,
        // so the test polls for 1 new + 3 stored = 4.
        ASSERT_TRUE(waitFor([&] { return model.recentReports().size() == 4; }));
        EXPECT_EQ(model.recentReports().front(), *model.report());
        await(model.loadHistory());
        // The stored runs are already merged, so asking for the history now must not add them a
        // second time, which would make 7.
        EXPECT_EQ(model.recentReports().size(), 4u);
    }
    const auto stored = DiagnosticHistoryStore(historyPath()).load();
    ASSERT_EQ(stored.size(), 4u);
    // Index 0 is the new run, so the stored runs have moved down by one and keep their order.
    EXPECT_EQ(stored[1], run(300));
    EXPECT_EQ(stored[3], run(100));
}

TEST_F(DiagnosisHistory, DeletingRunsWaitsForEarlierSaves) {
    auto model = std::make_unique<DiagnosisViewModel>(services());
    await(model->loadHistory());
    model->startRecording();
    ASSERT_TRUE(finished(*model));
    // The save of that run is queued; the delete comes after it, so the file does not come back.
    QFuture<void> deleting = model->deleteRecentRuns();
    await(deleting);
    EXPECT_TRUE(model->recentReports().empty());
    // The open report goes together with the list it belonged to.
    EXPECT_FALSE(model->report());
    EXPECT_FALSE(model->historyStorageError());
    model = std::make_unique<DiagnosisViewModel>(services()); // the old one drains its queued saves
    // Checked after the old model is gone, since a save still waiting in its queue could have
    // created the file again.
    EXPECT_FALSE(std::filesystem::exists(historyPath()));
}

TEST_F(DiagnosisHistory, StorageFailuresHaveTheirTexts) {
    DiagnosisViewModel model(services());
    // Loads while both paths are still free, so the errors below come from writing and removing,
    // not from this load.
    await(model.loadHistory());
    // A folder where each file should be: nothing can be written or removed there.
    std::filesystem::create_directories(historyPath() / "occupied");
    // The child folder matters: an empty folder could be removed like a file, while one with
    // contents resists both removal and replacement.
    std::filesystem::create_directories(baselinePath() / "occupied");

    model.startRecording();
    ASSERT_TRUE(finished(model));
    // The save runs after the recording has ended, so its error has to be waited for.
    ASSERT_TRUE(waitFor([&] { return model.historyStorageError().has_value(); }));
    EXPECT_EQ(model.historyStorageError(), "Recent runs could not be saved locally.");
    await(model.deleteRecentRuns());
    EXPECT_EQ(model.historyStorageError(), "Recent runs could not be removed locally.");
    // A failed removal keeps the run in memory, in step with an error that says it was not
    // removed.
    EXPECT_EQ(model.recentReports().size(), 1u);

    const DiagnosticReport shown = *model.report();
    await(model.saveKnownGoodBaseline(shown));
    EXPECT_EQ(model.baselineStorageError(), "The known-good baseline could not be saved locally.");
    // A baseline that did not reach the disk is not presented as saved.
    EXPECT_FALSE(model.savedBaselineReport());
    await(model.deleteKnownGoodBaseline());
    EXPECT_EQ(model.baselineStorageError(), "The known-good baseline could not be removed.");

    // Once the files can be written again, success clears each error.
    std::filesystem::remove_all(historyPath());
    std::filesystem::remove_all(baselinePath());
    await(model.saveKnownGoodBaseline(shown));
    EXPECT_FALSE(model.baselineStorageError());
    EXPECT_EQ(model.savedBaselineReport(), shown);
    EXPECT_EQ(modeOf(baselinePath()), 0600u);
    await(model.deleteRecentRuns());
    EXPECT_FALSE(model.historyStorageError());
}

// Two kinds of comparison are told apart: one against the baseline inside a follow-up, and one
// against the saved baseline. Changing the saved baseline may end the second kind but must leave
// the first alone.
TEST_F(DiagnosisHistory, BaselineSaveAndDeleteClearOnlyTheSavedBaselineComparison) {
    DiagnosisViewModel model(services());
    await(model.loadHistory());
    const DiagnosticReport followUp = analysed(followedUp(5000));

    // A follow-up comparison survives saving and deleting the baseline.
    model.review(followUp);
    ASSERT_TRUE(model.comparison());
    await(model.saveKnownGoodBaseline(analysed(run(10))));
    EXPECT_TRUE(model.comparison());
    // `baselineReport` is the other side of the comparison on screen; `savedBaselineReport` is
    // what the store holds. After the delete below the second is empty while the comparison stays.
    EXPECT_TRUE(model.baselineReport());
    await(model.deleteKnownGoodBaseline());
    EXPECT_TRUE(model.comparison());
    EXPECT_FALSE(model.savedBaselineReport());

    // A comparison with the saved baseline goes with it.
    await(model.saveKnownGoodBaseline(analysed(run(10))));
    // A plain recording carries no follow-up evidence, so it is compared with the saved run(10).
    model.startRecording();
    ASSERT_TRUE(finished(model));
    ASSERT_TRUE(model.comparisonFromSavedBaseline());
    // The open report itself becomes the baseline, which takes away the run(10) it was being
    // compared with.
    await(model.saveKnownGoodBaseline(*model.report()));
    EXPECT_FALSE(model.comparison());
    EXPECT_FALSE(model.baselineReport());
    EXPECT_FALSE(model.comparisonFromSavedBaseline());
    EXPECT_EQ(model.savedBaselineReport(), model.report());

    // This run is compared with the previous recording, which is now the baseline.
    model.startRecording();
    ASSERT_TRUE(finished(model));
    ASSERT_TRUE(model.comparisonFromSavedBaseline());
    await(model.deleteKnownGoodBaseline());
    EXPECT_FALSE(model.comparison());
    EXPECT_FALSE(model.comparisonFromSavedBaseline());
    EXPECT_FALSE(std::filesystem::exists(baselinePath()));
}

TEST_F(DiagnosisHistory, ReportedOutcomeIsSavedOnlyWhileTheRunIsRecent) {
    const DiagnosticCapture followed = followedUp(5000);
    DiagnosticHistoryStore(historyPath()).save({followed, run(100)});
    auto model = std::make_unique<DiagnosisViewModel>(services());
    await(model->loadHistory());
    model->review(model->recentReports()[0]);
    // A copy from before the outcome is reported, to show that the outcome changes the evidence
    // and not the comparison.
    const auto comparison = model->comparison();
    model->reportSymptomOutcome(ReportedOutcome::better);
    EXPECT_EQ(model->report()->capture().followUp->outcome, ReportedOutcome::better);
    // The open report and its entry in the list must change together, or reopening the run would
    // show the old outcome.
    EXPECT_EQ(model->recentReports()[0], *model->report());
    EXPECT_EQ(model->comparison(), comparison);
    model = std::make_unique<DiagnosisViewModel>(services()); // the old one drains its queued saves
    EXPECT_EQ(DiagnosticHistoryStore(historyPath()).load()[0].followUp->outcome, ReportedOutcome::better);

    // A follow-up no longer among the recent runs keeps its outcome on screen only.
    await(model->loadHistory());
    const DiagnosticReport gone = analysed(followedUp(9000));
    model->review(gone);
    model->reportSymptomOutcome(ReportedOutcome::worse);
    EXPECT_EQ(model->report()->capture().followUp->outcome, ReportedOutcome::worse);
    model = std::make_unique<DiagnosisViewModel>(services()); // the old one drains its queued saves
    // Still the two runs saved at the start: reporting an outcome does not add the reviewed run to
    // the history.
    EXPECT_EQ(DiagnosticHistoryStore(historyPath()).load().size(), 2u);

    // Without follow-up evidence nothing changes.
    model->review(analysed(run(100)));
    // Created after the review, so the signal for opening the report is not counted.
    QSignalSpy reports(model.get(), &DiagnosisViewModel::reportChanged);
    model->reportSymptomOutcome(ReportedOutcome::better);
    EXPECT_EQ(reports.count(), 0);
}

TEST_F(DiagnosisHistory, ReviewFollowUpSheetAndClear) {
    DiagnosisViewModel model(services());
    // With no report open there is nothing to follow up, so the call does nothing; the same call
    // opens the sheet once a report is shown.
    model.performRecommendedAction();
    EXPECT_FALSE(model.preparingFollowUp());
    model.review(analysed(run(100)));
    // The run has no follow-up evidence and no baseline is saved, so there is nothing to compare
    // it with.
    EXPECT_FALSE(model.comparison());
    model.performRecommendedAction();
    EXPECT_TRUE(model.preparingFollowUp());
    EXPECT_TRUE(model.menuStatus().startsWith("Last diagnosis "));
    model.clearReport();
    EXPECT_FALSE(model.report());
    EXPECT_FALSE(model.baselineReport());
    EXPECT_EQ(model.menuStatus(), "No diagnosis recorded yet");
}

TEST_F(DiagnosisHistory, ImportReadsOffTheGuiThreadAndKeepsTheLastProfileOnFailure) {
    DiagnosisViewModel model(services());
    QSignalSpy importing(&model, &DiagnosisViewModel::importingProfileChanged);
    await(model.importProfileFile(QStringLiteral(PV_FIXTURES_DIR "/exchange/sampled_profile.speedscope.json")));
    ASSERT_TRUE(model.importedProfile());
    EXPECT_FALSE(model.profileImportError());
    EXPECT_FALSE(model.importingProfile());
    // One change when the import begins and one when it ends.
    EXPECT_EQ(importing.count(), 2);
    // A copy, so the failed and cancelled imports below have something independent to be compared
    // with.
    const ImportedProfile kept = *model.importedProfile();

    const QString broken = folder.filePath(QStringLiteral("broken.json"));
    // The closing brace is missing, so the parser must fail. The temporary stream is closed at the
    // end of the statement, which puts the text on disk before the import reads it.
    std::ofstream(broken.toStdString()) << "{\"profiles\": 3";
    await(model.importProfileFile(broken));
    EXPECT_EQ(model.importedProfile(), kept);
    ASSERT_TRUE(model.profileImportError());
    // Stays empty if the direct read does not throw, and the comparison below then fails.
    std::string expected;
    try {
        ProfileImporter::read(broken.toStdString());
    } catch (const std::exception& error) {
        expected = error.what();
    }
    EXPECT_EQ(*model.profileImportError(), expected);

    // Cancelling the panel changes nothing.
    model.importProfile();
    ASSERT_NE(model.importPanel(), nullptr);
    model.importPanel()->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.importedProfile(), kept);
    EXPECT_FALSE(model.importingProfile());
}

TEST_F(DiagnosisHistory, TraceExportWritesTheShownReportOrSaysWhyNot) {
    DiagnosisViewModel model(services());
    model.exportTrace();
    EXPECT_EQ(model.exportPanel(), nullptr);

    model.review(analysed(run(100)));
    model.exportTrace();
    ASSERT_NE(model.exportPanel(), nullptr);
    EXPECT_EQ(model.exportPanel()->selectedFiles().value(0).section('/', -1), "PulseVorix-incident.json");
    model.exportPanel()->reject();

    const QString path = folder.filePath(QStringLiteral("trace.json"));
    // The old text and its default permissions must both be gone afterwards: the file has to parse
    // as JSON and have mode 0600.
    std::ofstream(path.toStdString()) << "old";
    model.writeTrace(*model.report(), path);
    EXPECT_FALSE(model.profileImportError());
    std::ifstream written(path.toStdString());
    const auto document = nlohmann::json::parse(written);
    EXPECT_TRUE(document.contains("traceEvents"));
    EXPECT_EQ(modeOf(path.toStdString()), 0600u);

    // The folder `missing` does not exist, so the file cannot be created.
    model.writeTrace(*model.report(), folder.filePath(QStringLiteral("missing/trace.json")));
    ASSERT_TRUE(model.profileImportError());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(model.profileImportError()->rfind("Trace export failed: ", 0), 0u) << *model.profileImportError();

    // Only a regular file is replaced: a fifo at the chosen name is refused, never written into.
    const QString fifo = folder.filePath(QStringLiteral("fifo.json"));
    // Opening a fifo for writing normally blocks until a reader appears, so an export that wrote
    // into it could hang.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    model.writeTrace(*model.report(), fifo);
    ASSERT_TRUE(model.profileImportError());
    EXPECT_EQ(*model.profileImportError(),
              "Trace export failed: could not replace \"" + fifo.toStdString() + "\": it is not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo.toStdString()));
}

} // namespace
} // namespace pv::test
