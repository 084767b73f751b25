// The Fans & heat page as a person sees it: over the real diagnosis controller (its fallback recorder on a
// held clock, or its two built-in captures), a real live model fed by scripted passes, and crafted captures.

#include "investigations/fan_investigation_view.hpp"

#include "../diagnosis/diagnosis_fixture.hpp"
#include "../live/live_model_services.hpp"
#include "capture_builder.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "investigations/fan_live_block.hpp"
#include "investigations/hardware_evidence_view.hpp"
#include "live_fixtures.hpp"
#include "sampling/hardware_evidence_reader.hpp"
#include "scoped_locale.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/fixed_digits_label.hpp"
#include "widgets/segmented_picker.hpp"
#include "widgets/shown_texts.hpp"
#include "widgets/text_line.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <deque>
#include <mutex>

namespace pv {
namespace {

using State = FanInvestigationView::State;

// Hands the live model one scripted snapshot per pass (the last one again when none is queued).
struct ScriptedSampler : LiveSampler {
    std::mutex mutex;
    std::deque<LiveSnapshot> queued;
    std::optional<LiveSnapshot> last;
    LiveSnapshot sample(bool) override {
        std::lock_guard lock(mutex);
        if (!queued.empty()) {
            last = queued.front();
            queued.pop_front();
        }
        return *last;
    }
    void resetMeasurementWindow() override {}
};

// A controller whose recording flag a test may set without recording.
class SwitchableDiagnosis : public DiagnosisViewModel {
public:
    using DiagnosisViewModel::DiagnosisViewModel;
    using DiagnosisViewModel::setRecording;
};

HardwareEvidence twoFans() {
    HardwareEvidence hardware;
    hardware.fans = std::vector<FanEvidence>{{.name = "Fan 1", .rpm = 2150, .maximumRPM = 5800},
                                             {.name = "Fan 2", .rpm = std::nullopt, .maximumRPM = std::nullopt}};
    hardware.cpuSensorMaximumCelsius = 72.44;
    hardware.cpuSensorCount = 14;
    return hardware;
}

// `seconds` long, one sample every second from the start with `cores` in use, seven recorded workloads and
// a hardware reading in each of the first three samples (fan speed 1000, 2000, 3000).
DiagnosticCapture busyCapture(double seconds, Date start = Date{8e8}) {
    std::vector<SystemSample> samples;
    for (int i = 0; i * 1.0 <= seconds && i < 21; ++i) {
        test::SampleBuilder s(start.adding(i));
        s.complete(6.0);
        SystemSample sample = s;
        sample.workloads = std::vector<RecordedWorkload>{};
        for (int w = 0; w < 7; ++w)
            // The busiest workload misses the first two samples.
            if (w != 0 || i >= 2)
                sample.workloads->push_back(RecordedWorkload{.id = "w" + std::to_string(w),
                                                             .name = "Workload " + std::to_string(w),
                                                             .association = "Individual process; app ownership unavailable",
                                                             .cpuCores = 1.0 - 0.1 * w,
                                                             .processCount = 1});
        if (i < 3) {
            HardwareEvidence hardware;
            hardware.fans = std::vector<FanEvidence>{{.name = "Fan 1", .rpm = 1000.0 * (i + 1), .maximumRPM = 5000}};
            sample.incident = IncidentSampleEvidence{};
            sample.incident->hardware = hardware;
        }
        samples.push_back(sample);
    }
    return test::capture(start, start.adding(seconds), std::move(samples));
}

class FanInvestigationViewTest : public test::DiagnosisFixture {
protected:
    void SetUp() override { locale.emplace("en_US.UTF-8"); }
    void TearDown() override { locale.reset(); }

    std::unique_ptr<FanInvestigationView> page(DiagnosisViewModel& model, std::optional<HardwareEvidence> hardware,
                                               std::optional<LiveSnapshot> snapshot,
                                               FanInvestigationView::Inspect inspect = {}) {
        auto view = std::make_unique<FanInvestigationView>(model, std::move(hardware), std::move(snapshot),
                                                           std::move(inspect));
        view->resize(1100, 900);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    static DiagnosticReport report(DiagnosticCapture capture) { return DiagnosticEngine().analyze(std::move(capture)); }
    static bool contains(const QStringList& texts, const QString& text) { return texts.contains(text); }

    std::optional<test::ScopedLocale> locale;
};

TEST_F(FanInvestigationViewTest, SetupShowsTheLiveReadingsAndTheChosenLength) {
    DiagnosisViewModel model(services());
    model.setSelectedLength(CaptureLength::quick);
    const auto snapshot = test::snapshotAt(Date{8e8}, {{.pid = 4, .name = "C", .cpu = 204}});
    auto view = page(model, twoFans(), snapshot);

    EXPECT_EQ(view->state(), State::setup);
    const QStringList texts = view->shownTexts();
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], "fans & heat");
    EXPECT_EQ(texts[1], "Why is your fan running?");
    EXPECT_TRUE(texts[2].endsWith("thermal pressure and Linux power constraints."));
    ASSERT_NE(view->hardwarePanel(), nullptr);
    EXPECT_EQ(view->hardwarePanel()->lines().mid(1, 2),
              (QStringList{"Fan 1: 2150 RPM \u00b7 37% of reported maximum", "Fan 2: unavailable \u00b7 maximum unavailable"}));
    ASSERT_NE(view->liveBlock(), nullptr);
    ASSERT_EQ(view->liveBlock()->rows().size(), 1u);
    EXPECT_EQ(view->liveBlock()->rows()[0].load->text(), "2.0 cores");
    // Without an inspect action no row has a button.
    EXPECT_EQ(view->liveBlock()->rows()[0].inspect, nullptr);

    // Coming on screen in the setup state chose the long check.
    EXPECT_EQ(model.selectedLength(), CaptureLength::standard);
    EXPECT_EQ(view->recordButton()->text(), "record 2 min fan check");
    // A person picks the quick check: the controller holds it and the button follows.
    SegmentedPicker* picker = view->lengthPicker();
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() / 4, picker->height() / 2));
    EXPECT_EQ(model.selectedLength(), CaptureLength::quick);
    EXPECT_EQ(view->recordButton()->text(), "record 15 sec fan check");
    EXPECT_EQ(view->recordButton()->accessibleName(), "Record 15 sec fan check");

    // Leaving and coming back in the setup state shows "2 min" again; with a report open the choice stays.
    view->hide();
    view->show();
    settle();
    EXPECT_EQ(model.selectedLength(), CaptureLength::standard);
    EXPECT_EQ(picker->current(), 1);
    model.setSelectedLength(CaptureLength::quick);
    model.review(report(busyCapture(20)));
    settle();
    view->hide();
    view->show();
    settle();
    EXPECT_EQ(model.selectedLength(), CaptureLength::quick);
}

TEST_F(FanInvestigationViewTest, WithoutLiveReadingsTheNoteFollowsTheIntroduction) {
    DiagnosisViewModel model(services());
    auto view = page(model, std::nullopt, std::nullopt);
    EXPECT_EQ(view->hardwarePanel(), nullptr);
    EXPECT_EQ(view->liveBlock(), nullptr);
    const QStringList texts = view->shownTexts();
    ASSERT_EQ(texts.size(), 8);
    EXPECT_TRUE(texts[3].startsWith("Fan noise is your observation."));
    EXPECT_EQ(texts.mid(4), (QStringList{"15 sec", "2 min", "record 2 min fan check",
                                         "Local and read-only. Nothing stops automatically. Two minutes gives more "
                                         "context than a quick check."}));
}

TEST_F(FanInvestigationViewTest, LiveBlockFollowsTheLiveModelInPlaceAndInspectHandsTheOwnerOver) {
    DiagnosisViewModel model(services());
    test::ScriptedServices scripted;
    auto sampler = std::make_shared<ScriptedSampler>();
    auto services = scripted.services();
    services.sampler = sampler;
    LiveViewModel live(services);
    const auto pass = [&](LiveSnapshot snapshot) {
        {
            std::lock_guard lock(sampler->mutex);
            sampler->queued.push_back(std::move(snapshot));
        }
        await(live.refresh(false));
        settle();
    };

    auto view = std::unique_ptr<FanInvestigationView>(FanInvestigationView::forDashboard(model, live));
    view->resize(1100, 900);
    view->show();
    settle();
    EXPECT_EQ(view->liveBlock(), nullptr);
    EXPECT_EQ(view->hardwarePanel(), nullptr);

    LiveSnapshot first = test::snapshotAt(Date{8e8}, {{.pid = 4, .name = "C", .cpu = 200},
                                                      {.pid = 5, .name = "D", .cpu = 150},
                                                      {.pid = 6, .name = "kernel_task", .cpu = 900}});
    first.setHardware(twoFans());
    pass(first);
    ASSERT_NE(view->liveBlock(), nullptr);
    ASSERT_NE(view->hardwarePanel(), nullptr);
    const QWidget* shownPage = view->liveBlock()->parentWidget();
    const auto rows = view->liveBlock()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name->text(), "C");
    EXPECT_EQ(rows[1].detail->text(), "PID 5");

    pass(test::snapshotAt(Date{8e8 + 5}, {{.pid = 5, .name = "D", .cpu = 300},
                                          {.pid = 4, .name = "C", .cpu = 100},
                                          {.pid = 7, .name = "E", .cpu = 50}}));
    // The same page and row widgets, rewritten; the hardware went with the pass that had it.
    EXPECT_EQ(view->liveBlock()->parentWidget(), shownPage);
    const auto moved = view->liveBlock()->rows();
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].widget, rows[0].widget);
    EXPECT_EQ(moved[0].name->text(), "D");
    EXPECT_EQ(moved[0].load->text(), "3.0 cores");
    EXPECT_EQ(view->hardwarePanel(), nullptr);

    // "inspect" selects exactly the owner and asks for the processes page once the click has returned.
    live.setSelection({test::Proc{.pid = 7}.id(), test::Proc{.pid = 4}.id()});
    QTest::mouseClick(moved[1].inspect, Qt::LeftButton);
    EXPECT_FALSE(live.state().requestedDestination);
    settle();
    EXPECT_EQ(live.state().selection, (std::unordered_set<ProcessIdentity>{test::Proc{.pid = 4}.id()}));
    EXPECT_EQ(live.state().requestedDestination, std::optional<std::string>("Processes"));
}

TEST_F(FanInvestigationViewTest, StatesFollowTheControllerAndTheErrorsShowUnderEach) {
    // A history that cannot be saved: its path is a folder.
    std::filesystem::create_directories(historyPath());
    clock->hold(true);
    SwitchableDiagnosis model(services());
    auto view = page(model, std::nullopt, std::nullopt);
    EXPECT_EQ(view->errorLine(), nullptr);
    EXPECT_EQ(view->storageErrorLine(), nullptr);

    // Recording from the setup: the progress reads 0%, and the cancel button ends it through the controller.
    click(view->recordButton());
    ASSERT_TRUE(model.isRecording());
    EXPECT_EQ(view->state(), State::recording);
    EXPECT_EQ(view->progressBar()->value(), 0);
    EXPECT_TRUE(view->progressLine()->text().startsWith("0% \u00b7 Recording CPU"));
    EXPECT_EQ(view->cancelButton()->accessibleName(), "Cancel recording");
    click(view->cancelButton());
    ASSERT_TRUE(finished(model));
    settle();
    EXPECT_EQ(view->state(), State::setup);
    ASSERT_NE(view->errorLine(), nullptr);
    EXPECT_TRUE(shownTexts(view->errorLine()).contains("The recording was cancelled. No changes were made."));

    // A finished check opens its report; its save fails, and that line shows under the result too.
    clock->hold(false);
    click(view->recordButton());
    ASSERT_TRUE(finished(model));
    ASSERT_TRUE(waitFor([&] { return model.historyStorageError().has_value(); }));
    settle();
    EXPECT_EQ(view->state(), State::result);
    EXPECT_EQ(view->errorLine(), nullptr);
    ASSERT_NE(view->storageErrorLine(), nullptr);

    // Recording beats an open report, and both lines stay under it.
    model.setRecording(true);
    settle();
    EXPECT_EQ(view->state(), State::recording);
    EXPECT_NE(view->storageErrorLine(), nullptr);
    model.setRecording(false);
    settle();
    EXPECT_EQ(view->state(), State::result);

    // "set up a new check" closes the report at once; the storage error stays.
    click(view->result().newCheck);
    EXPECT_EQ(view->state(), State::setup);
    EXPECT_FALSE(model.report());
    EXPECT_NE(view->storageErrorLine(), nullptr);
}

TEST_F(FanInvestigationViewTest, ResultShowsTheInvestigationOfTheOpenReport) {
    DiagnosisViewModel model(services());
    auto view = page(model, std::nullopt, std::nullopt);
    model.review(report(busyCapture(20)));
    settle();
    ASSERT_EQ(view->state(), State::result);
    const QStringList texts = view->shownTexts();
    EXPECT_EQ(view->result().previewNotice, nullptr);
    EXPECT_TRUE(texts.contains("Low confidence \u00b7 Fan cause unproven") ||
                texts.contains("Medium confidence \u00b7 Fan cause unproven"));
    EXPECT_TRUE(texts.contains("6.00 cores"));
    EXPECT_TRUE(texts.contains("Nominal"));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.endsWith("\u00b7 20 seconds \u00b7 saved recording");
    }));
    // The last sample with a hardware reading is the one shown.
    ASSERT_NE(view->result().recordedHardware, nullptr);
    EXPECT_EQ(view->result().recordedHardware->lines()[1], "Fan 1: 3000 RPM \u00b7 60% of reported maximum");
    // Seven contributors: five rows, then the coverage.
    ASSERT_EQ(view->result().contributorRows.size(), 5u);
    EXPECT_EQ(shownTexts(view->result().contributorRows[0]),
              (QStringList{"Workload 0", "Individual process; app ownership unavailable \u00b7 19/21 CPU samples",
                           "0.90 cores"}));
    EXPECT_TRUE(shownTexts(view->result().whyCard).last().startsWith("Recorded workloads account for"));
    EXPECT_EQ(view->result().recordAnother->text(), "record another 15 sec check");
    // Reviewed, not compared: no comparison block.
    EXPECT_EQ(view->result().comparisonBlock, nullptr);
    // The limits start closed and empty, and hold the coverage rows once opened.
    ASSERT_FALSE(view->result().limits->isExpanded());
    EXPECT_TRUE(view->result().limits->body()->findChildren<QLabel*>().isEmpty());
    view->result().limits->setExpanded(true);
    QStringList limits;
    ASSERT_TRUE(waitFor([&] {
        limits = shownTexts(view->result().limits->body());
        return limits.contains("21/21 samples");
    }));
    EXPECT_TRUE(limits.contains("Unavailable"));
    // Closing and opening again fills nothing twice.
    const qsizetype filled = view->result().limits->body()->findChildren<QLabel*>().size();
    view->result().limits->setExpanded(false);
    view->result().limits->setExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->result().limits->body()->findChildren<QLabel*>().size(), filled);

    const struct {
        double seconds;
        const char* button;
        const char* recorded;
    } lengths[] = {{59.9, "record another 15 sec check", "59 seconds"},
                   {60, "record another 2 min check", "60 seconds"},
                   {7200, "record another 2 min check", "3600 seconds"},
                   {-5, "record another 15 sec check", "0 seconds"}};
    for (const auto& l : lengths) {
        model.review(report(test::capture(Date{8e8}, Date{8e8}.adding(l.seconds), {})));
        settle();
        EXPECT_EQ(view->result().recordAnother->text(), l.button) << l.seconds;
        const QStringList shown = view->shownTexts();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& t) {
            return t.endsWith(QString(" \u00b7 ") + l.recorded + " \u00b7 saved recording");
        })) << l.seconds;
    }
    // No contributor: the one line, no title, no coverage; no hardware: no panel.
    const QStringList why = shownTexts(view->result().whyCard);
    EXPECT_EQ(why.last(), "No positive readable process CPU rows identified a contributor. Missing rows do not prove idle.");
    EXPECT_FALSE(why.contains("Apps and workloads contributing CPU"));
    EXPECT_EQ(view->result().recordedHardware, nullptr);
    EXPECT_TRUE(view->shownTexts().contains("Unavailable"));
}

TEST_F(FanInvestigationViewTest, AnotherCheckIsComparedWithTheReportBefore) {
    // The built-in pair: a fixture report compared with the one before it.
    DiagnosisViewModel preview(services(true));
    auto shown = page(preview, std::nullopt, std::nullopt);
    ASSERT_EQ(shown->state(), State::result);
    EXPECT_NE(shown->result().previewNotice, nullptr);
    ASSERT_NE(shown->result().comparisonBlock, nullptr);
    EXPECT_TRUE(shownTexts(shown->result().comparisonBlock).first().startsWith("Compared with "));
    shown.reset();

    // Recording another check from a report: the new report is compared with it.
    DiagnosisViewModel model(services());
    auto view = page(model, std::nullopt, std::nullopt);
    model.review(report(busyCapture(20)));
    settle();
    click(view->result().recordAnother);
    EXPECT_EQ(model.selectedLength(), CaptureLength::quick);
    ASSERT_TRUE(finished(model));
    settle();
    ASSERT_EQ(view->state(), State::result);
    ASSERT_NE(view->result().comparisonBlock, nullptr);
    const QStringList block = shownTexts(view->result().comparisonBlock);
    ASSERT_EQ(block.size(), 6);
    EXPECT_EQ(block[3], QString::fromStdString(FanInvestigation::compareWorkload(model.baselineReport()->capture(),
                                                                                 model.report()->capture())));
    EXPECT_EQ(block[4], QString::fromStdString(FanInvestigation::compareFanSpeeds(model.baselineReport()->capture(),
                                                                                  model.report()->capture())));
    EXPECT_EQ(block[5], "This comparison covers recorded resource, thermal and available fan RPM evidence. Fan noise "
                        "and task responsiveness remain user-reported.");
}

TEST_F(FanInvestigationViewTest, ThisMachinesHardwareReadingIsShownAsRead) {
    // Values differ from machine to machine; a machine without sensors reads as unavailable, never as zero.
    const HardwareEvidence reading = HardwareEvidenceReader("/sys").read();
    HardwareEvidenceView panel(reading);
    const QStringList lines = panel.lines();
    EXPECT_EQ(lines.first(), "Measured hardware");
    EXPECT_EQ(lines.last(), QString::fromStdString(reading.source));
    if (!reading.fans) {
        EXPECT_EQ(lines[1], "Fan counters unavailable on this configuration.");
    }
    if (!reading.cpuSensorMaximumCelsius) {
        EXPECT_TRUE(lines.contains("CPU sensor maximum: unavailable \u00b7 0 readable sensors"));
    }
    std::printf("%s\n", qPrintable(lines.join(" | ")));
}

} // namespace
} // namespace pv
