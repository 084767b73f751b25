// The kit's costs that a window pays: painting a 600 x 400 card with its shadow (a cached blurred tile)
// against the same card shadowed by QGraphicsDropShadowEffect, registering the whole font set, and
// laying out a display title. Runs on an offscreen QApplication; fonts come from the build's bundle.

#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_palette.hpp"
#include "kit/tw_theme.hpp"
#include "theme/pulse_ui_resources.hpp"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

QString fontsFolder() {
    return QStringLiteral(PV_KIT_BUNDLE_DIR "/fonts");
}

// The same card without its own shadow, for the effect to shadow.
class FlatCard : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        const auto palette = tw::TWPalette::base();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(palette.card.toQColor());
        painter.setPen(QPen(palette.hairline.toQColor(), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

void cardWithCachedShadow(benchmark::State& state) {
    QWidget host;
    tw::applyTheme(&host, tw::TWPalette::base());
    auto* card = new tw::TWCard(20, &host);
    card->resize(QSize(600, 400).grownBy(tw::TWCard::shadowMargins()));
    QImage target(card->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::white);
        card->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(cardWithCachedShadow)->Unit(benchmark::kMicrosecond);

void cardWithDropShadowEffect(benchmark::State& state) {
    QWidget host;
    host.resize(QSize(600, 400).grownBy(tw::TWCard::shadowMargins()));
    auto* card = new FlatCard;
    card->setParent(&host);
    card->setGeometry(QRect(QPoint(), QSize(600, 400)).translated(18, 10));
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(18);
    effect->setOffset(0, 8);
    effect->setColor(QColor(0, 0, 0, 15));
    card->setGraphicsEffect(effect);
    QImage target(host.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::white);
        host.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(cardWithDropShadowEffect)->Unit(benchmark::kMicrosecond);

// The resource check's two passes over the 50 files: validation, then registration. Qt's database is
// emptied between runs so every run registers anew.
void validateFontSet(benchmark::State& state) {
    const QDir folder(fontsFolder());
    for (auto _ : state)
        for (const auto& file : tw::TWFonts::allInstanceFiles())
            benchmark::DoNotOptimize(QRawFont(folder.filePath(file), 12).isValid());
}
BENCHMARK(validateFontSet)->Unit(benchmark::kMillisecond);

void registerFontSet(benchmark::State& state) {
    const QDir folder(fontsFolder());
    for (auto _ : state) {
        for (const auto& file : tw::TWFonts::allInstanceFiles())
            benchmark::DoNotOptimize(QFontDatabase::addApplicationFont(folder.filePath(file)));
        state.PauseTiming();
        QFontDatabase::removeAllApplicationFonts();
        state.ResumeTiming();
    }
}
BENCHMARK(registerFontSet)->Unit(benchmark::kMillisecond);

void displayHeightForWidth(benchmark::State& state) {
    QWidget host;
    tw::applyTheme(&host, tw::TWPalette::ink());
    auto* title = new tw::TWDisplay("Why this computer feels slow", QString("right now"), 30, &host);
    int width = 200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(title->heightForWidth(width));
        width = width == 200 ? 600 : 200;
    }
}
BENCHMARK(displayHeightForWidth)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    for (const auto& file : tw::TWFonts::allInstanceFiles())
        tw::TWFonts::addFontFile(QDir(fontsFolder()).filePath(file));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
