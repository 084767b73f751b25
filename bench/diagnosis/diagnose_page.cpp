// GUI-thread costs of the Diagnose page: opening it over a controller that holds a 120 s report (121 samples,
// 32 workloads each), built, laid out at the main window's width and painted, within 32 ms; and the sheet of
// the largest profile the importer accepts (200,000 samples), within 100 ms, both as one thread holding all
// the samples and as 128 threads sharing them.

#include "../diagnosis_captures.hpp"
#include "diagnosis/diagnosis_page.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/imported_profile_view.hpp"
#include "diagnosis_services.hpp"
#include "exchange/profile_importer.hpp"
#include "live/model/live_view_model.hpp"
#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"
#include "theme/pulse_theme.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <string>

namespace {

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void paint(QWidget& widget) {
    QImage frame(widget.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    widget.render(&painter);
}

// The page made afresh, as turning to Diagnose makes it, over a report the controller holds.
void openDiagnoseWithAReport(benchmark::State& state) {
    const pv::test::TempFolder folder("pv-bench-diagnose");
    pv::LiveViewModel::Services liveServices = pv::LiveViewModel::systemServices();
    liveServices.defaults = std::make_shared<pv::UserDefaults>(folder.path() / "defaults.json");
    pv::LiveViewModel live(std::move(liveServices));
    pv::DiagnosisViewModel diagnosis(pv::test::diagnosisServices(folder.path()));
    pv::DiagnosticCapture capture = pv::bench::busyCapture(121);
    capture.marker = pv::IncidentMarker(capture.startedAt.adding(60), "Typing lag", std::nullopt);
    diagnosis.review(pv::DiagnosticEngine().analyze(capture));
    for (auto _ : state) {
        pv::DiagnosisPage page(diagnosis, live);
        pv::pulseTheme(&page);
        page.resize(1180 - 220, 800);
        page.show();
        settle();
        paint(page);
    }
    settle();
}
BENCHMARK(openDiagnoseWithAReport)->Unit(benchmark::kMillisecond);

// A speedscope document of `threads` profiles sharing 200,000 samples 6 to 12 frames deep over 4,000
// frames, read by the importer as a picked file is.
pv::ImportedProfile largestProfile(int threads) {
    std::string doc = R"({"shared":{"frames":[)";
    constexpr int frames = 4000;
    for (int f = 0; f < frames; ++f)
        doc += (f ? "," : "") + std::string(R"({"name":"-[PVDocumentController handleEvent)") +
               std::to_string(f) + R"(:withContext:]"})";
    doc += R"(]},"profiles":[)";
    unsigned seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 8) % frames; };
    constexpr int samples = 200000;
    for (int t = 0; t < threads; ++t) {
        const int count = samples / threads + (t < samples % threads ? 1 : 0);
        doc += (t ? "," : "") + std::string(R"({"type":"sampled","name":")") +
               (t == 0 ? "Main Thread" : "Worker") +
               R"(","unit":"milliseconds","startValue":0,"endValue":1,"samples":[)";
        std::string weights;
        for (int s = 0; s < count; ++s) {
            doc += s ? ",[" : "[";
            const int depth = 6 + static_cast<int>(next() % 7);
            for (int d = 0; d < depth; ++d)
                doc += (d ? "," : "") + std::to_string(d < 4 ? d : next());
            doc += "]";
            weights += (s ? "," : "") + std::to_string(1 + next() % 5);
        }
        doc += R"(],"weights":[)" + weights + "]}";
    }
    doc += "]}";
    return pv::ProfileImporter::parse(doc);
}

void profileSheet(benchmark::State& state) {
    const pv::ImportedProfile profile = largestProfile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pv::ImportedProfileView sheet(profile);
        sheet.show();
        settle();
        paint(sheet);
    }
    settle();
}
BENCHMARK(profileSheet)->Arg(1)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace
