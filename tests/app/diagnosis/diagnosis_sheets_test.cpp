// The sheets and the alert the main window shows for the diagnosis controller: the imported profile, the
// follow-up preparation and a failed import; and a recording made from the Diagnose page of the real
// application through its live model.

#include "../../core/diagnosis/diagnosis_samples.hpp"
#include "../live/live_model_services.hpp"
#include "diagnosis_fixture.hpp"

#include "application/pulse_vorix_app.hpp"
#include "diagnosis/diagnosis_page.hpp"
#include "diagnosis/diagnosis_sheets.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/follow_up_preparation_view.hpp"
#include "diagnosis/imported_profile_view.hpp"
#include "diagnosis/incident_explanation.hpp"
#include "diagnosis/report_view.hpp"
#include "diagnosis/start_diagnosis_view.hpp"
#include "exchange/profile_importer.hpp"
#include "shell/dashboard_view.hpp"
#include "shell/main_window.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace pv::test {
namespace {

// The sheet tests change the model, let events run through settle, and then look up what
// DiagnosisSheets has opened over the host window. Control also runs the other way: a button,
// Escape or closing a widget must reach the model, whose changed state then removes the sheet.
// Sheets and views are therefore looked up again after a close instead of being reused.
// ImportedProfileView and FollowUpPreparationView are also built directly where their text or
// input handling matters. The last test assembles the whole application over a scripted live model
// and moves its clock by hand. This engine turns the marked captures into the reports the sheet
// tests open.
const DiagnosticEngine engine;

// The name is not checked for existence, which lets the alert test ask for a file that is not
// there and get a failed import.
QString fixture(const char* name) {
    return QString::fromUtf8(PV_FIXTURES_DIR) + "/exchange/" + name;
}

// The unit is printed after each weight, as in "9.0 observations: b", and isMain decides whether a
// profile lacks its main thread.
ImportedThread thread(std::string name, bool isMain, std::vector<StackObservation> stacks) {
    ImportedThread t;
    t.name = std::move(name);
    t.isMain = isMain;
    t.unit = "observations";
    t.stacks = std::move(stacks);
    return t;
}

class Sheets : public DiagnosisFixture {
protected:
    // Declaration order matters: sheets refers to the model and the host, so it comes last and is
    // destroyed first. services() is called while the fixture is being constructed, so it must
    // work before SetUp runs.
    std::unique_ptr<DiagnosisViewModel> model = std::make_unique<DiagnosisViewModel>(services());
    QWidget host;
    DiagnosisSheets sheets{*model, &host};

    void SetUp() override {
        host.resize(900, 700);
        host.show();
    }
    // Handling one event can queue another, such as a model change that opens or closes a sheet,
    // so several passes are made.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(Sheets, TheProfileSheetShowsEachThreadsHeaviestStacksAndTheMainThreadNotice) {
    ImportedProfile profile;
    profile.format = std::string(ImportedProfile::sampleProcessFormat);
    profile.unit = "observations";
    const std::vector<std::string> seven{"f1", "f2", "f3", "f4", "f5", "f6", "f7"};
    // The worker's weights 5, 9, 9 and 2 test the choice of lines: the three heaviest are kept,
    // equal weights stay in their given order, and "d" is dropped.
    profile.threads = {thread("worker", false,
                              {StackObservation({"a"}, 5), StackObservation({"b"}, 9),
                               StackObservation({"c"}, 9), StackObservation({"d"}, 2)}),
                       thread("loader", false, {StackObservation(seven, 12)}), thread("idle", false, {})};
    ImportedProfileView workers(profile);
    ASSERT_EQ(workers.threadLines().size(), 3);
    const QStringList first = workers.threadLines()[0];
    // Two heading lines come first, the name being the first of them, followed by up to three
    // stacks.
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[0], "worker");
    EXPECT_EQ(first.mid(2),
              (QStringList{"9.0 observations: b", "9.0 observations: c", "5.0 observations: a"}));
    // Of seven frames the last five are shown, so f1 and f2 are cut from the front.
    EXPECT_EQ(workers.threadLines()[1].last(),
              QString::fromUtf8("12.0 observations: f3 \u2192 f4 \u2192 f5 \u2192 f6 \u2192 f7"));
    // A thread without stacks is still listed, with its two heading lines alone.
    EXPECT_EQ(workers.threadLines()[2].size(), 2);
    // Names and stack lines can be selected and copied.
    EXPECT_TRUE(workers.threadList()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(workers.threadList()->isReadOnly());
    EXPECT_EQ(workers.timestampLine()->text(),
              "Report timestamp (as written): unavailable; no absolute clock was established");
    ASSERT_NE(workers.missingMainNotice(), nullptr);

    // Marking the idle thread is enough to remove the notice: what counts is that a main thread
    // exists, not that it has stacks.
    profile.threads[2].isMain = true;
    EXPECT_EQ(ImportedProfileView(profile).missingMainNotice(), nullptr);
}

TEST_F(Sheets, AnImportOpensItsSheetOverTheWindowAndClosingItClearsTheProfile) {
    await(model->importProfileFile(fixture("sample_report.txt")));
    settle();
    ImportedProfileView* sheet = sheets.profileSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &host);
    // Window modality blocks the host window under the sheet and leaves unrelated windows usable.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The time appears with the offset written in the report and is not converted to the local
    // zone of the machine.
    EXPECT_EQ(sheet->timestampLine()->text(), "Report timestamp (as written): 2026-03-14 09:26:53.589 +0100");
    EXPECT_EQ(sheet->missingMainNotice(), nullptr);
    // The sheet pointer must not be used after this click, because closing may destroy the sheet;
    // the checks ask sheets and the model instead.
    sheet->doneButton()->click();
    settle();
    EXPECT_EQ(sheets.profileSheet(), nullptr);
    EXPECT_FALSE(model->importedProfile());

    // A speedscope profile has no clock of its own; Escape closes its sheet as Done does.
    await(model->importProfileFile(fixture("sampled_profile.speedscope.json")));
    settle();
    ASSERT_NE(sheets.profileSheet(), nullptr);
    EXPECT_TRUE(sheets.profileSheet()->timestampLine()->text().endsWith("no absolute clock was established"));
    QTest::keyClick(sheets.profileSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->importedProfile());
}

TEST_F(Sheets, TheImportAlertClearsTheErrorHoweverItIsDismissed) {
    // The button, Escape and a plain close reach the message box by different routes, and each of
    // them has to clear the error in the model.
    const std::function<void(QMessageBox*)> dismissals[] = {
        [](QMessageBox* box) { box->buttons().front()->click(); },
        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](QMessageBox* box) { box->close(); },
    };
    for (const auto& dismiss : dismissals) {
        // Every round imports again, since the previous dismissal has cleared the error and
        // removed the alert.
        await(model->importProfileFile(fixture("missing-file.json")));
        settle();
        QMessageBox* alert = sheets.importAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle(), "Profile needs attention");
        // Checked before the value is read on the next line, because reading an empty optional is
        // undefined.
        ASSERT_TRUE(model->profileImportError());
        EXPECT_EQ(alert->text().toStdString(), *model->profileImportError());
        EXPECT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->buttons().front()->text(), "OK");
        dismiss(alert);
        settle();
        EXPECT_FALSE(model->profileImportError());
        EXPECT_EQ(sheets.importAlert(), nullptr);
    }
}

// A report whose marker leaves `after` seconds with samples every second.
DiagnosticReport markedReport(double after) {
    std::vector<SystemSample> samples;
    // Samples fall on whole seconds while the capture may end between them: with 29.5 the last
    // sample is at 49 and the capture ends at 49.5.
    for (double t = 0; t <= 20 + after; t += 1)
        samples.push_back(S(t).cpu(1));
    DiagnosticCapture c = capture(0, 20 + after, std::move(samples));
    // The marker sits at second 20, so the part that counts for a follow-up is as long as the
    // after argument.
    c.marker = IncidentMarker(at(20), "Typing lag", std::nullopt);
    return engine.analyze(c);
}

TEST_F(Sheets, TheFollowUpSheetStartsBlankAndEnablesStartOnlyForANamedConfirmedTask) {
    model->review(markedReport(29.5));
    // For a marked report the recommended action is to prepare a follow-up, which is what opens
    // the sheet.
    model->performRecommendedAction();
    settle();
    FollowUpPreparationView* view = sheets.followUpView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->taskField()->text().isEmpty());
    EXPECT_EQ(view->changePicker()->currentText(), QString::fromUtf8("No change \u2014 repeat the task"));
    EXPECT_FALSE(view->sameTaskToggle()->isChecked());
    // The 29.5 seconds after the marker are shown rounded to 30.
    EXPECT_TRUE(view->windowNote()->text().contains("(about 30 seconds)"));
    // Written as every other sheet writes its buttons.
    EXPECT_EQ(view->cancelButton()->text(), "Cancel");
    EXPECT_EQ(view->startButton()->text(), "Start follow-up");
    QStringList options;
    for (int i = 0; i < view->changePicker()->count(); ++i)
        options << view->changePicker()->itemText(i);
    EXPECT_TRUE(options.contains("Let the computer cool"));

    // The first two cases each lack one condition, a task that is more than white space or the
    // confirmation; the third meets both.
    const struct {
        const char* task;
        bool confirmed;
        bool enabled;
    } cases[] = {{" \n ", true, false}, {"open the editor", false, false}, {"open the editor", true, true}};
    for (const auto& c : cases) {
        view->taskField()->setText(c.task);
        view->sameTaskToggle()->setChecked(c.confirmed);
        EXPECT_EQ(view->startButton()->isEnabled(), c.enabled) << c.task << c.confirmed;
    }
}

TEST_F(Sheets, TheFieldsCutAt120CharactersKeepingTheCursorAndTheTaskGoesOutAsTyped) {
    std::vector<std::tuple<std::string, ReportedChange, std::string, bool>> recorded;
    // The view stands alone here, without model or sheets, so the recorded tuples show exactly
    // what it hands to its callback. The cancel callback can stay empty because the test does not
    // press that button.
    FollowUpPreparationView view(
        markedReport(10).capture(),
        {.onCancel = {},
         .onRecord = [&](const std::string& task, ReportedChange change, const std::string& detail,
                         bool confirmed) { recorded.emplace_back(task, change, detail, confirmed); }});
    view.show();
    QLineEdit* task = view.taskField();
    task->setText(QString(120, 'a'));
    task->setCursorPosition(10);
    QTest::keyClick(task, Qt::Key_B);
    // The typed letter goes in at the cursor and the overflow is cut at the end: 10 + 1 + 109
    // makes 120 again. The cursor stays behind the new letter instead of jumping to the end.
    EXPECT_EQ(task->text(), QString(10, 'a') + "b" + QString(109, 'a'));
    EXPECT_EQ(task->cursorPosition(), 11);
    // A joined emoji is one character however many units it takes.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // This emoji takes 8 UTF-16 units, three pairs and two joiners. The cut has to leave 120 of
    // them, 960 units, where a limit on units would stop at 15.
    view.detailField()->setText(family.repeated(121));
    EXPECT_EQ(view.detailField()->text(), family.repeated(120));

    task->setText("  open the editor  ");
    view.detailField()->clear();
    view.sameTaskToggle()->setChecked(true);
    view.startButton()->click();
    ASSERT_EQ(recorded.size(), 1u);
    // The outer spaces are still there: the view hands the task on as typed and leaves any
    // trimming to the receiver.
    EXPECT_EQ(recorded[0],
              std::make_tuple(std::string("  open the editor  "), ReportedChange::none, std::string(), true));
}

TEST_F(Sheets, ARefusedStartKeepsTheSheetAndSaysWhyAndAnAcceptedOneClosesIt) {
    // Two seconds after the marker hold too little for a follow-up.
    model->review(markedReport(2));
    model->performRecommendedAction();
    settle();
    FollowUpPreparationView* view = sheets.followUpView();
    ASSERT_NE(view, nullptr);
    view->taskField()->setText("open the editor");
    view->sameTaskToggle()->setChecked(true);
    view->startButton()->click();
    settle();
    EXPECT_TRUE(model->preparingFollowUp());
    // It has to be the same view and not a rebuilt one, so that the typed task and the
    // confirmation survive the refusal.
    ASSERT_EQ(sheets.followUpView(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->refusal()->isVisible());
    EXPECT_EQ(view->refusal()->text().toStdString(), std::string(DiagnosisWorkflow::followUpTooShortText));

    // "Cancel" hands over to the controller, which closes the sheet.
    view->cancelButton()->click();
    settle();
    EXPECT_FALSE(model->preparingFollowUp());
    EXPECT_EQ(sheets.followUpSheet(), nullptr);

    // Ten seconds after the marker are enough, so this time the same input is accepted.
    model->review(markedReport(10));
    model->performRecommendedAction();
    settle();
    // The earlier view went away with its sheet, so the pointer has to be fetched again before it
    // is used.
    view = sheets.followUpView();
    view->taskField()->setText("open the editor");
    view->sameTaskToggle()->setChecked(true);
    // Held before the click, so that the recording is still running when the checks look at it.
    clock->hold(true);
    view->startButton()->click();
    settle();
    EXPECT_TRUE(model->isRecording());
    EXPECT_FALSE(model->preparingFollowUp());
    EXPECT_EQ(sheets.followUpSheet(), nullptr);
    // Cancelling comes before the clock is released, so the recording ends as cancelled instead of
    // running to its deadline; the wait lets it unwind before teardown.
    model->cancelRecording();
    clock->hold(false);
    ASSERT_TRUE(finished(*model));
}

TEST_F(Sheets, WithoutAnOpenReportTheFollowUpSheetIsEmptyAndCloses) {
    model->setPreparingFollowUp(true);
    settle();
    QDialog* sheet = sheets.followUpSheet();
    ASSERT_NE(sheet, nullptr);
    // There is no report to take a baseline from, so the sheet opens without a preparation view
    // inside it.
    EXPECT_EQ(sheets.followUpView(), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Even the empty sheet must pass its closing on to the model, or the flag would stay up with
    // nothing on screen.
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->preparingFollowUp());
    EXPECT_EQ(sheets.followUpSheet(), nullptr);
}

// The application as the program builds it, over a scripted live model whose clock the test moves.
class DiagnoseInTheApplication : public DiagnosisFixture {
protected:
    // The clock given to the live model points into this object and at uptime. Both are fixture
    // members, so they outlive the application, which is local to the test.
    ScriptedServices scripted;
    double uptime = 1000;
};

TEST_F(DiagnoseInTheApplication, TheStartButtonRecordsThroughTheLiveModelAndTheReportReplacesTheStartPage) {
    auto liveServices = scripted.services();
    liveServices.clock = std::make_shared<VariableClock>(&scripted.now, &uptime);
    auto live = std::make_unique<TestLiveModel>(std::move(liveServices));
    // Ownership moves into the application below; the reference stays valid for as long as app
    // lives.
    TestLiveModel& liveModel = *live;
    PulseVorixApp app(
        std::move(live), std::make_unique<DiagnosisViewModel>(services()),
        PulseVorixApp::Options{.startupCheck = true,
                               .review = [](const QString&, const std::optional<QString>&) { return true; },
                               .trayAvailable = [] { return true; }});
    app.launch();
    liveModel.setRequestedDestination("Diagnose");
    processEvents();
    DiagnosisPage* diagnose = nullptr;
    // dynamic_cast finds the page by its C++ type, so it needs no object name. If several widgets
    // matched, the last one would be taken.
    for (QWidget* widget : app.mainWindow()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<DiagnosisPage*>(widget)) diagnose = found;
    ASSERT_NE(diagnose, nullptr);
    ASSERT_NE(diagnose->startPage(), nullptr);

    diagnose->startPage()->startButton()->click();
    ASSERT_TRUE(app.diagnosis().isRecording());
    // This shows that the start went through the live model and not to the fallback recorder.
    EXPECT_TRUE(liveModel.capturingIncident());
    processEvents();
    EXPECT_EQ(diagnose->content(), DiagnosisPage::Content::recording);
    // Fifteen seconds pass on the model's clock: the next pass ends the recording.
    uptime += 16;
    // Uptime and wall time move together by the same 16 seconds, one more than a quick recording
    // needs.
    scripted.now = scripted.now.adding(16);
    ASSERT_TRUE(finished(app.diagnosis()));
    processEvents();
    ASSERT_TRUE(app.diagnosis().report()) << app.diagnosis().errorMessage().value_or("");
    EXPECT_GE(scripted.sampler->passes, 1);
    EXPECT_EQ(diagnose->content(), DiagnosisPage::Content::report);
    ASSERT_NE(diagnose->reportPage(), nullptr);
    // The report can be on screen before the history file is written, so the test reads the file
    // through a store of its own until the entry appears.
    ASSERT_TRUE(waitFor([&] { return DiagnosticHistoryStore(historyPath()).load().size() == 1; }));

    // "review workload" turns the window to Processes, on the report's search.
    liveModel.setSearch("left over");
    diagnose->reviewWorkload();
    processEvents();
    DashboardView* dashboard = nullptr;
    for (QWidget* widget : app.mainWindow()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<DashboardView*>(widget)) dashboard = found;
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->destination(), "Processes");
    // The earlier search must be replaced even when the report suggests none; in that case an
    // empty text is expected, not "left over".
    EXPECT_EQ(liveModel.state().search,
              IncidentExplanation::analyze(app.diagnosis().report()->capture()).reviewSearch.value_or(""));
}

} // namespace
} // namespace pv::test
