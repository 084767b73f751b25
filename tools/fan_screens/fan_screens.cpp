// Draws the Fans & heat page to PNG files:
//   pv_fan_screens <folder>
// the setup with a made-up hardware reading and live workloads (fans-setup), without any live reading
// (fans-setup-bare), a running recording (fans-recording), the built-in preview pair as a result compared
// with the check before it, wide with its limits open and narrow (fans-result, fans-result-narrow), and the
// result of a made-up recording with workloads and fan readings, not compared (fans-result-contributors),
// each drawn at its whole height; and this machine's own hardware reading in the panel (fans-this-machine). Run it under a
// virtual display (xvfb-run) so the windows are real.

#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "investigations/fan_investigation_view.hpp"
#include "investigations/hardware_evidence_view.hpp"
#include "sampling/hardware_evidence_reader.hpp"
#include "sampling/live_system_sampler.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/disclosure_group.hpp"

#include "../shell_screens/screen_capture.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using screens::save;
using screens::settle;

// Each call makes new store objects over the same two files in `folder`, so the models built from
// one folder share their history and baseline on disk. `folder` must outlive them. `preview`
// switches on the model's built-in fixture in place of recorded results.
pv::DiagnosisViewModel::Services services(const QTemporaryDir& folder, bool preview) {
    pv::DiagnosisViewModel::Services s;
    s.recorder = std::make_shared<pv::DiagnosticRecorder>(std::make_shared<pv::LiveSystemSampler>());
    s.historyStore = std::make_shared<pv::DiagnosticHistoryStore>(folder.filePath("history.json").toStdString());
    s.baselineStore = std::make_shared<pv::KnownGoodBaselineStore>(folder.filePath("baseline.json").toStdString());
    s.previewFixture = preview;
    return s;
}

// The page at `width`, drawn whole: the scrolled content at the height it takes.
bool pageShot(pv::FanInvestigationView& view, int width, const QString& file) {
    // The view is first shown at a height of 900 so that its layout runs and the viewport gets its
    // real width, which the page's height depends on. Calling this again on the same view with
    // another width measures it afresh.
    pv::pulseTheme(&view);
    view.setAutoFillBackground(true);
    view.resize(width, 900);
    view.show();
    settle();
    // The view must contain a scroll area that holds the page; its content is measured, not the
    // area itself, which would only show a part.
    auto* scroll = view.findChild<QScrollArea*>();
    QWidget* page = scroll->widget();
    const int height = page->heightForWidth(scroll->viewport()->width());
    // heightForWidth() returns -1 for a widget whose height does not depend on its width, so the
    // size hint serves as the lower bound. The four extra pixels leave a little room around the
    // scrolled content.
    view.resize(width, std::max(height, page->sizeHint().height()) + 4);
    settle();
    return save(&view, file);
}

pv::LiveProcess process(int pid, int parent, std::string name, std::string executable, std::string folder,
                        double cpuPercent) {
    // The second part of the identity is a fixed number plus the pid, so it is the same on every
    // run and differs between processes.
    return pv::LiveProcess(pv::ProcessIdentity{pid, 1'700'000'000'000'000ULL + pid}, parent, 1000, std::move(name),
                           std::move(executable), std::move(folder), cpuPercent, 300 << 20, false, false, {}, false,
                           std::nullopt, std::nullopt, std::nullopt);
}

// The list mixes kinds of workload: desktop programs, a claude process with cargo as its child
// (201 has parent 200), a program inside an .app folder, background services, and kernel_task,
// which has the highest load but no executable path.
pv::LiveSnapshot madeUpSnapshot() {
    pv::SystemSample system;
    system.thermal = pv::ThermalCondition::fair;
    return pv::LiveSnapshot(pv::Date::now(),
                            {process(100, 1, "firefox", "/usr/lib/firefox/firefox", "/home/me", 142),
                             process(200, 1, "claude", "/usr/bin/claude", "/home/me/projects/demo", 96),
                             process(201, 200, "cargo", "/usr/bin/cargo", "/home/me/projects/demo", 310),
                             process(300, 1, "Editor", "/opt/Editor.app/Contents/MacOS/Editor", "/home/me", 65),
                             process(400, 1, "kernel_task", "", "/", 900),
                             process(500, 1, "pipewire", "/usr/bin/pipewire", "/", 12),
                             process(600, 1, "gnome-shell", "/usr/bin/gnome-shell", "/", 38)},
                            system, pv::MemoryPressureLevel::warning, std::nullopt, 0, pv::LiveSnapshot::distantPast,
                            0.05, std::nullopt);
}

// One fan has a maximum and the other has none, and the readings mix whole and fractional numbers,
// so the panel has to draw each of these cases.
pv::HardwareEvidence madeUpHardware() {
    pv::HardwareEvidence hardware;
    hardware.fans = std::vector<pv::FanEvidence>{{.name = "cpu_fan", .rpm = 2150, .maximumRPM = 5800},
                                                 {.name = "chassis_fan", .rpm = 1800, .maximumRPM = std::nullopt}};
    hardware.cpuSensorMaximumCelsius = 72.44;
    hardware.cpuSensorCount = 14;
    hardware.gpuSensorMaximumCelsius = 51;
    hardware.gpuUtilizationPercent = 12.4;
    return hardware;
}

// 21 s of steady work by seven workloads, with a fan reading in every sample.
pv::DiagnosticCapture busyCapture() {
    // There are 21 samples one second apart, from 30 to 10 seconds before now. The thermal state
    // turns from nominal to fair at the fourteenth (i = 13), and the fan climbs from 3100 to 3500
    // rpm in steps of 20.
    std::vector<pv::SystemSample> samples;
    const pv::Date start = pv::Date::now().adding(-30);
    for (int i = 0; i <= 20; ++i) {
        pv::SystemSample s;
        s.timestamp = start.adding(i);
        s.usedCPUCores = 3.4;
        s.thermal = i > 12 ? pv::ThermalCondition::fair : pv::ThermalCondition::nominal;
        // The list must be given a value, even an empty one, before workloads can be added through
        // the arrow below.
        s.workloads = std::vector<pv::RecordedWorkload>{};
        // The first workload uses 1.6 cores and the others 0.5 / (w + 1), from 0.25 for firefox
        // down to about 0.07 for Xorg. Together they make about 2.4 of the 3.4 cores in use, so
        // part of the load belongs to none of them.
        const char* names[] = {"cargo build", "firefox", "Claude session", "gnome-shell", "pipewire", "tracker-miner", "Xorg"};
        for (int w = 0; w < 7; ++w)
            s.workloads->push_back(pv::RecordedWorkload{.id = names[w],
                                                        .name = names[w],
                                                        .association = w == 2 ? "Coding-agent session and its tools"
                                                                              : "Individual process; app ownership unavailable",
                                                        .cpuCores = w == 0 ? 1.6 : 0.5 / (w + 1),
                                                        .processCount = 1});
        pv::HardwareEvidence hardware;
        hardware.fans = std::vector<pv::FanEvidence>{{.name = "cpu_fan", .rpm = 3100.0 + 20 * i, .maximumRPM = 5800}};
        hardware.cpuSensorMaximumCelsius = 81.5;
        hardware.cpuSensorCount = 8;
        // The incident evidence has to exist before the hardware reading can be put in it.
        s.incident = pv::IncidentSampleEvidence{};
        s.incident->hardware = hardware;
        samples.push_back(s);
    }
    pv::DiagnosticCapture capture;
    capture.startedAt = start;
    capture.endedAt = start.adding(20);
    capture.samples = std::move(samples);
    return capture;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    pv::applyApplicationTheme();
    if (argc != 2) {
        std::fprintf(stderr, "usage: pv_fan_screens <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    // This one folder serves every model below and is deleted when main ends.
    const QTemporaryDir stores;
    bool ok = true;
    // The page needs something to call when a contributor is inspected; nothing is clicked here,
    // so it does nothing.
    const auto inspect = [](const pv::LoadContributor&) {};
    {
        // In each block the model is declared before the view that refers to it, so the view is
        // destroyed first.
        pv::DiagnosisViewModel model(services(stores, false));
        pv::FanInvestigationView view(model, madeUpHardware(), madeUpSnapshot(), inspect);
        ok &= pageShot(view, 960, folder.filePath(QStringLiteral("fans-setup.png")));
    }
    {
        pv::DiagnosisViewModel model(services(stores, false));
        pv::FanInvestigationView view(model, std::nullopt, std::nullopt, inspect);
        ok &= pageShot(view, 960, folder.filePath(QStringLiteral("fans-setup-bare.png")));
        // A real recording is started on the page that was just drawn, with the live sampler
        // behind it.
        model.setSelectedLength(pv::CaptureLength::quick);
        model.recordFanCheck();
        QElapsedTimer timer;
        timer.start();
        // Events are processed for 3.5 seconds instead of sleeping, so that the recording can
        // advance and the page can redraw.
        while (timer.elapsed() < 3500)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The window keeps the size it got from the setup picture, since pageShot() is not called
        // again.
        ok &= save(&view, folder.filePath(QStringLiteral("fans-recording.png")));
        // The recording is cancelled and waited for, so it is not still running when the view and
        // the model are destroyed at the end of the block.
        model.cancelRecording();
        while (model.isRecording())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    {
        pv::DiagnosisViewModel model(services(stores, true));
        pv::FanInvestigationView view(model, std::nullopt, std::nullopt, inspect);
        // The limits are opened before the first picture because pageShot() measures the page's
        // height with whatever is expanded. They stay open for the narrow picture too.
        view.result().limits->setExpanded(true);
        ok &= pageShot(view, 960, folder.filePath(QStringLiteral("fans-result.png")));
        ok &= pageShot(view, 560, folder.filePath(QStringLiteral("fans-result-narrow.png")));
    }
    {
        pv::DiagnosisViewModel model(services(stores, false));
        // The report is under review before the view is built, so the page starts on the result.
        model.review(pv::DiagnosticEngine().analyze(busyCapture()));
        pv::FanInvestigationView view(model, std::nullopt, std::nullopt, inspect);
        ok &= pageShot(view, 960, folder.filePath(QStringLiteral("fans-result-contributors.png")));
    }
    {
        QWidget frame;
        pv::pulseTheme(&frame);
        frame.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(24, 24, 24, 24);
        // The sensors are read from this machine's /sys, so this picture differs from one machine
        // to another and may show few readings or none.
        layout->addWidget(new pv::HardwareEvidenceView(pv::HardwareEvidenceReader("/sys").read()));
        // The height is asked from the frame and not from the panel, so that it includes the
        // 24-pixel margins of the layout.
        frame.resize(720, frame.heightForWidth(720));
        frame.show();
        ok &= save(&frame, folder.filePath(QStringLiteral("fans-this-machine.png")));
    }
    return ok ? 0 : 1;
}
