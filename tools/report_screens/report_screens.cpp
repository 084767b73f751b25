// Draws the diagnosis report page and the app-response probe block to PNG files:
//   pv_report_screens <folder>
// the built-in preview (the controller's "--preview-fixture" report) wide and narrow, its build run as a report
// of its own at the main window's widths on a 1600x1000 and a 1366x768 screen, a follow-up report with
// its RESULT band, picker and measured-responsiveness card, a slow-moment report compared with a saved
// baseline with every disclosure group open (and closed, as recorded on a machine without a thermal
// reading), and the probe block in its states: off, on without the desktop's accessibility support, and on
// while the desktop's accessibility service does not answer. Each page is drawn at its whole height. Run it under a
// virtual display (xvfb-run) so the windows are real.

#include "diagnosis/app_response_settings_view.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/diagnostic_fixtures.hpp"
#include "diagnosis/report_view.hpp"
#include "kit/tw_style.hpp"
#include "live/model/live_view_model.hpp"
#include "shell/sidebar.hpp"
#include "stores/user_defaults.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/disclosure_group.hpp"

#include "../shell_screens/screen_capture.hpp"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using screens::save;
using screens::settle;

// The page at `width`, drawn whole: the scrolled content at the height it takes.
bool pageShot(const pv::ReportView::Inputs& inputs, int width, bool openGroups, const QString& file) {
    pv::ReportView view({});
    pv::pulseTheme(&view);
    view.setAutoFillBackground(true);
    view.show(inputs);
    view.resize(width, 900);
    view.QWidget::show();
    settle();
    if (openGroups)
        // Disclosure groups carry no meta-object of their own: findChildren would return every widget.
        // Twice: an opened group makes the groups inside it.
        for (int pass = 0; pass < 2; ++pass)
            for (QWidget* widget : view.findChildren<QWidget*>())
                if (auto* group = dynamic_cast<pv::DisclosureGroup*>(widget)) group->setExpanded(true);
    settle();
    QWidget* page = view.scrollArea()->widget();
    const int height = page->heightForWidth(view.scrollArea()->viewport()->width());
    view.resize(width, std::max(height, page->sizeHint().height()) + 4);
    settle();
    return save(page, file);
}

pv::SystemSample sample(pv::Date at, double cores, double sampler) {
    pv::SystemSample s;
    s.timestamp = at;
    s.usedCPUCores = cores;
    s.memoryHeadroomRatio = 0.35;
    s.swapUsedBytes = 1ULL << 30;
    s.diskFreeBytes = 60LL << 30;
    s.thermal = pv::ThermalCondition::nominal;
    s.samplerCPUCores = sampler;
    s.processes.push_back(pv::ProcessObservation{4100, 1, "cargo", cores * 0.7, 900ULL << 20});
    s.processes.push_back(pv::ProcessObservation{4200, 1, "rust-analyzer", cores * 0.2, 1200ULL << 20});
    return s;
}

// A 90 s recording with a slow moment marked after a minute, the editor last in front.
pv::DiagnosticCapture markedCapture(pv::Date start) {
    pv::DiagnosticCapture capture;
    capture.startedAt = start;
    capture.endedAt = start.adding(90);
    for (int i = 0; i <= 45; ++i) {
        pv::SystemSample s = sample(start.adding(i * 2), 1.5 + (i % 9) * 0.6, 0.02 + (i % 5) * 0.004);
        pv::ResponsivenessEvidence r;
        r.windowStartedAt = start.adding(i * 2 - 2);
        r.windowEndedAt = start.adding(i * 2);
        r.heartbeatCount = 2;
        r.heartbeatMaximumMilliseconds = 12 + i % 7;
        if (i % 3 == 0) s.responsiveness = r;
        capture.samples.push_back(s);
    }
    capture.marker = pv::IncidentMarker(start.adding(60), "Typing lag",
                                        pv::ForegroundEvidence("Text Editor", std::nullopt, start.adding(57)));
    return capture;
}

// Probes of a recording whose accessibility service went silent for a while: replies first, then attempts
// that were never sent.
void addProbes(pv::DiagnosticCapture& capture) {
    int n = 0;
    for (pv::SystemSample& s : capture.samples) {
        if (!s.responsiveness) continue;
        const bool silent = n >= 10;
        pv::AppResponseProbe probe(s.timestamp, "Text Editor", "org.gnome.TextEditor", std::nullopt,
                                   silent ? pv::AppResponseProbe::Status::unsupported
                                          : pv::AppResponseProbe::Status::replied,
                                   silent ? std::nullopt : std::optional<double>(8 + n % 5), 250);
        probe.serviceSilent = silent;
        s.responsiveness->appProbe = probe;
        ++n;
    }
}

// The desktop's accessibility service as it looks when its launcher does not answer.
struct SilentAccessibility final : pv::AccessibilityProbe {
    pv::AccessibilityTrust trust() override {
        return {pv::AccessibilityTrust::State::unavailable, "its launcher (org.a11y.Bus) did not answer"};
    }
    int setMessagingTimeout(std::int32_t, double) override { return serviceSilent; }
    int copyRole(std::int32_t) override { return serviceSilent; }
};

bool blockShot(pv::LiveViewModel& live, bool open, const QString& file) {
    QWidget frame;
    pv::pulseTheme(&frame);
    frame.setAutoFillBackground(true);
    auto* block = new pv::AppResponseSettingsView(live, &frame);
    block->group()->setExpanded(open);
    block->setGeometry(28, 10, 620, 10);
    frame.resize(676, 20);
    frame.show();
    settle();
    block->adjustSize();
    block->resize(620, block->heightForWidth(620) > 0 ? block->heightForWidth(620) : block->sizeHint().height());
    frame.resize(676, block->height() + 20);
    return save(&frame, file);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(new tw::TWStyle);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pv_report_screens <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    QTemporaryDir scratch;
    bool ok = true;

    // The preview as the controller publishes it.
    pv::DiagnosisViewModel::Services services;
    services.previewFixture = true;
    pv::DiagnosisViewModel preview(std::move(services));
    const auto shown = [](const auto& value) { return value ? &*value : nullptr; };
    const pv::ReportView::Inputs fixture{*preview.report(), shown(preview.baselineReport()),
                                         shown(preview.comparison()), preview.comparisonFromSavedBaseline(),
                                         shown(preview.savedBaselineReport())};
    ok &= pageShot(fixture, 1180, false, folder.filePath("report-fixture-wide.png"));
    ok &= pageShot(fixture, 520, false, folder.filePath("report-fixture-narrow.png"));
    // The preview's build run as a report of its own, at the widths the main window's detail column takes
    // filling a 1600x1000 screen and a 1366x768 one (the sidebar at its narrowest beside it), every group open.
    const pv::DiagnosticReport buildRun = *preview.baselineReport();
    for (const auto& [screen, width] : {std::pair{"1600x1000", 1600}, std::pair{"1366x768", 1366}})
        ok &= pageShot({buildRun, nullptr, nullptr, false, nullptr}, width - pv::Sidebar::minimumWidth, true,
                       folder.filePath(QStringLiteral("report-build-%1.png").arg(QLatin1String(screen))));

    // A slow moment compared with a saved baseline of an hour before, every group open.
    const pv::DiagnosticEngine engine;
    const pv::Date now = pv::Date::now();
    const pv::DiagnosticReport earlier = engine.analyze(markedCapture(now.adding(-3600)).withFollowUp(std::nullopt));
    pv::DiagnosticCapture slow = markedCapture(now.adding(-120));
    const pv::DiagnosticReport slowReport = engine.analyze(slow);
    const pv::DiagnosticComparison slowComparison = engine.compare(earlier, slowReport);
    ok &= pageShot({slowReport, &earlier, &slowComparison, true, &earlier}, 1180, true,
                   folder.filePath("report-saved-baseline-open.png"));

    // A follow-up of that slow moment after quitting an app, with its picker and responsiveness card.
    pv::DiagnosticCapture repeated = markedCapture(now.adding(-30));
    repeated.marker.reset();
    for (pv::SystemSample& s : repeated.samples) *s.usedCPUCores *= 0.4;
    addProbes(repeated);
    repeated = repeated.withFollowUp(pv::FollowUpEvidence(pv::FollowUpBaseline(slow), "Type in the project notes",
                                                          pv::ReportedChange::quit, "Closed the second browser",
                                                          true, pv::ReportedOutcome::better));
    const pv::DiagnosticReport followUp = engine.analyze(repeated);
    const pv::DiagnosticReport reference = engine.analyze(repeated.followUp->baseline.capture());
    const pv::DiagnosticComparison followUpComparison = engine.compare(reference, followUp);
    ok &= pageShot({followUp, &reference, &followUpComparison, false, &earlier}, 1180, false,
                   folder.filePath("report-follow-up.png"));
    ok &= pageShot({followUp, &reference, &followUpComparison, false, &earlier}, 640, false,
                   folder.filePath("report-follow-up-narrow.png"));
    // The same with a path typed as the declared change, one folder name wider than the card.
    pv::DiagnosticCapture pathTyped = repeated.withFollowUp(pv::FollowUpEvidence(
        pv::FollowUpBaseline(slow), "https://intranet.example/builds/nightly-0123456789abcdef0123456789abcdef0123456789abcdef",
        pv::ReportedChange::other, "/srv/builds/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef/out.log",
        true, pv::ReportedOutcome::better));
    const pv::DiagnosticReport pathReport = engine.analyze(pathTyped);
    const pv::DiagnosticComparison pathComparison = engine.compare(reference, pathReport);
    ok &= pageShot({pathReport, &reference, &pathComparison, false, &earlier}, 640, false,
                   folder.filePath("report-follow-up-path.png"));

    // The slow moment and its saved baseline as recorded on a machine that gives no thermal reading.
    const auto unreadable = [](pv::DiagnosticCapture c) {
        for (pv::SystemSample& s : c.samples)
            s.thermal = pv::ThermalCondition::unavailable;
        return c;
    };
    const pv::DiagnosticReport coolEarlier = engine.analyze(unreadable(earlier.capture()));
    const pv::DiagnosticReport coolSlow = engine.analyze(unreadable(slow));
    const pv::DiagnosticComparison coolComparison = engine.compare(coolEarlier, coolSlow);
    ok &= pageShot({coolSlow, &coolEarlier, &coolComparison, true, &coolEarlier}, 1180, false,
                   folder.filePath("report-saved-baseline-without-thermal.png"));
    ok &= pageShot({coolSlow, &coolEarlier, &coolComparison, true, &coolEarlier}, 640, false,
                   folder.filePath("report-saved-baseline-without-thermal-narrow.png"));

    // The probe block: off, on without access (expanded), on with access.
    pv::LiveViewModel::Services liveServices = pv::LiveViewModel::systemServices();
    liveServices.defaults = std::make_shared<pv::UserDefaults>(scratch.filePath("defaults.json").toStdString());
    pv::LiveViewModel live(std::move(liveServices));
    for (const bool on : {false, true}) {
        live.setAppResponseEnabled(on);
        ok &= blockShot(live, on, folder.filePath(on ? "probe-needs-access.png" : "probe-off.png"));
    }
    pv::LiveViewModel::Services silentServices = pv::LiveViewModel::systemServices();
    silentServices.defaults = std::make_shared<pv::UserDefaults>(scratch.filePath("silent.json").toStdString());
    auto sources = pv::AppResponseReader::systemSources();
    sources.accessibility = std::make_shared<SilentAccessibility>();
    silentServices.appResponseReader = std::make_shared<pv::AppResponseReader>(sources);
    silentServices.appResponseReader->refreshTrust();
    pv::LiveViewModel silentLive(std::move(silentServices));
    silentLive.setAppResponseEnabled(true);
    ok &= blockShot(silentLive, true, folder.filePath("probe-service-silent.png"));
    return ok ? 0 : 1;
}
