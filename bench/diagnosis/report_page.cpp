// The report page's GUI-thread cost for a 120 s capture (121 samples, 32 workloads each): building the page
// from the controller's report, comparison and saved baseline, laying it out at the main window's width, and
// painting what the window shows of it. The whole must fit in one 16 ms frame.

#include "../diagnosis_captures.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/report_view.hpp"
#include "theme/pulse_theme.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <benchmark/benchmark.h>


namespace {

// What the controller holds after a recording compared with the saved baseline.
struct Published {
    pv::DiagnosticReport baseline;
    pv::DiagnosticReport report;
    pv::DiagnosticComparison comparison;
    pv::ReportView::Inputs inputs() const { return {report, &baseline, &comparison, true, &baseline}; }
};

pv::DiagnosticCapture marked() {
    pv::DiagnosticCapture capture = pv::bench::busyCapture(121);
    capture.marker = pv::IncidentMarker(capture.startedAt.adding(60), "Typing lag", std::nullopt);
    return capture;
}

Published busyPublished() {
    const pv::DiagnosticEngine engine;
    pv::DiagnosticReport baseline = engine.analyze(pv::bench::busyCapture(121, 799990000));
    pv::DiagnosticReport report = engine.analyze(marked());
    pv::DiagnosticComparison comparison = engine.compare(baseline, report);
    return {std::move(baseline), std::move(report), std::move(comparison)};
}

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Build, lay out and paint one window's worth, as a new report arriving on screen costs.
void buildLayOutAndPaint(benchmark::State& state) {
    const Published published = busyPublished();
    pv::ReportView view({});
    pv::pulseTheme(&view);
    view.resize(1180 - 220, 800);
    view.QWidget::show();
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.show(published.inputs());
        settle();
        QPainter painter(&frame);
        view.render(&painter);
    }
    settle();
}
BENCHMARK(buildLayOutAndPaint)->Unit(benchmark::kMillisecond);

// Only the building of the widgets from the report, texts and explanation included.
void buildOnly(benchmark::State& state) {
    const Published published = busyPublished();
    pv::ReportView view({});
    for (auto _ : state) {
        view.show(published.inputs());
        settle();
    }
}
BENCHMARK(buildOnly)->Unit(benchmark::kMillisecond);

} // namespace
