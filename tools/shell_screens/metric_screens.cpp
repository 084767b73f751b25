// The metric tiles, the Memory page's chart and each top-contributor popover, over a live model whose
// sampler reads this machine's processes but stamps each pass five seconds after the previous one with a
// scripted memory reading: five minutes of chart points are recorded in a moment, and every pass is a real
// refresh of the model.

#include "metric_screens.hpp"

#include "live/metrics/metric_strip.hpp"
#include "live/metrics/metric_tile_button.hpp"
#include "live/model/live_view_model.hpp"
#include "live/page/live_workloads_view.hpp"
#include "live/popovers/top_contributors_view.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/help_overlay.hpp"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFutureWatcher>
#include <QScreen>
#include <QTcpServer>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

// The screens' wall date is held where the scripted passes end; the uptime stays the system's, as the memory
// history reads it.
class ScreenClock final : public pv::Clock {
public:
    explicit ScreenClock(pv::Date date) : date_(date) {}
    pv::Date now() const override { return date_; }
    double uptime() const override { return pv::Clock::system()->uptime(); }
    double sinceBoot() const override { return pv::Clock::system()->sinceBoot(); }

private:
    pv::Date date_;
};

class ScriptedClockSampler : public pv::LiveSampler {
public:
    ScriptedClockSampler(pv::Date start, double step) : date_(start), step_(step) {}
    pv::LiveSnapshot sample(bool includePorts) override {
        pv::LiveSnapshot real = machine_.sample(includePorts);
        pv::SystemSample system = real.system();
        // A slow climb with a short burst, as a build that links at the end would draw.
        const double t = static_cast<double>(passes_++);
        const double used = 0.46 + 0.0025 * t + (t > 40 && t < 48 ? 0.18 : 0) + 0.01 * std::sin(t / 3);
        system.memoryHeadroomRatio = 1 - used;
        const pv::Date date = date_;
        date_ = date_.adding(step_);
        return pv::LiveSnapshot(date, real.processes(), system, real.pressure(), real.compressed(),
                                real.unavailableProcesses(), real.portsDate(), real.scanSeconds(), real.hardware());
    }
    void resetMeasurementWindow() override { machine_.resetMeasurementWindow(); }

private:
    pv::WorkloadLiveSampler machine_;
    pv::Date date_;
    double step_;
    int passes_ = 0;
};

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool save(const QImage& image, const QString& file) {
    const bool saved = image.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

void waitFor(QFuture<void> future) {
    while (!future.isFinished()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    settle();
}

} // namespace

bool drawMetricScreens(const QDir& folder) {
    bool ok = true;
    const QString scratch = QDir::temp().filePath(QStringLiteral("pv-metric-screens-%1").arg(QApplication::applicationPid()));
    pv::LiveViewModel::Services services = pv::LiveViewModel::systemServices();
    services.lifecycleStore = std::make_shared<pv::LifecycleHistoryStore>(scratch.toStdString() + "/journal.json");
    services.defaults = std::make_shared<pv::UserDefaults>(scratch.toStdString() + "/defaults.json");
    const pv::Date start = pv::Date::now().adding(-300);
    services.sampler = std::make_shared<ScriptedClockSampler>(start, 5);
    services.clock = std::make_shared<ScreenClock>(start.adding(300));
    pv::LiveViewModel live(std::move(services));

    // The Memory page as the main window shows it, at the window's default size.
    QWidget page;
    pv::pulseTheme(&page);
    page.setAutoFillBackground(true);
    page.resize(1180 - 220, 800);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new pv::LiveWorkloadsView(live, pv::LivePage::memory, &page));
    new pv::HelpOverlay(&page);
    page.move(0, 0);
    page.show();
    settle();
    auto* strip = page.findChild<pv::MetricStrip*>();
    ok &= save(page.grab().toImage(), folder.filePath(QStringLiteral("metrics-no-snapshot.png")));

    // Five minutes of passes, five seconds apart, with the socket scan the Ports page asks for; this
    // program listens on two loopback ports, so the sockets list has a row even on a quiet machine.
    live.setInspectPorts(true);
    QTcpServer first;
    QTcpServer second;
    first.listen(QHostAddress::LocalHost);
    second.listen(QHostAddress::LocalHost);
    for (int i = 0; i <= 60; ++i) waitFor(live.refresh(false));
    ok &= save(page.grab().toImage(), folder.filePath(QStringLiteral("memory-chart.png")));

    // The hover help of the pressure tile.
    pv::MetricTileButton* pressure = strip->tile(pv::ToolbarMetric::pressure);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(pressure, &enter);
    settle();
    ok &= save(page.grab().toImage(), folder.filePath(QStringLiteral("metrics-hover.png")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pressure, &leave);

    // Each popover as it opens under the strip, drawn from the screen so the page shows behind it.
    for (const auto& [metric, name] : {std::pair{pv::ToolbarMetric::ram, "ram"},
                                       std::pair{pv::ToolbarMetric::pressure, "pressure"},
                                       std::pair{pv::ToolbarMetric::swap, "swap"},
                                       std::pair{pv::ToolbarMetric::sockets, "sockets"}}) {
        strip->showContributors(metric);
        settle();
        QThread::msleep(200);
        settle();
        const QRect shown = page.geometry();
        ok &= save(page.screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()).toImage(),
                   folder.filePath(QStringLiteral("top-contributors-%1.png").arg(QLatin1String(name))));
        strip->popover()->close();
        settle();
    }
    page.hide();
    QDir(scratch).removeRecursively();
    return ok;
}
