// Paints the application's artwork at build time, so no picture is downloaded or copied from anywhere:
//   make_artwork <bundle folder> <icon file>
// writes PulseVorix.png (the product mark), PageDoodles.png (a 3 x 3 sheet of page doodles) into the
// bundle folder and the 256-pixel application icon to <icon file>.

#include "kit/tw_symbols.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

const QColor mint = QColor::fromRgbF(0.42f, 0.79f, 0.62f);
const QColor paleGreen = QColor::fromRgbF(0.78f, 0.90f, 0.86f);

// The mark: a black rounded tile with a mint pulse running through a ring.
QImage mark(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 512.0, side / 512.0);
    QLinearGradient tile(0, 0, 0, 512);
    tile.setColorAt(0, QColor(24, 30, 28));
    tile.setColorAt(1, QColor(4, 6, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(16, 16, 480, 480), 112, 112);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(mint.red(), mint.green(), mint.blue(), 70), 10));
    p.drawEllipse(QPointF(256, 256), 150, 150);
    QPainterPath pulse;
    pulse.moveTo(70, 270);
    pulse.lineTo(170, 270);
    pulse.lineTo(205, 200);
    pulse.lineTo(250, 350);
    pulse.lineTo(300, 150);
    pulse.lineTo(335, 290);
    pulse.lineTo(360, 270);
    pulse.lineTo(442, 270);
    p.setPen(QPen(mint, 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(pulse);
    p.setPen(Qt::NoPen);
    p.setBrush(paleGreen);
    p.drawEllipse(QPointF(442, 270), 18, 18);
    return image;
}

// Nine doodles, row by row, each a glyph over a soft halo with a few sparks around it.
QImage doodles(int cell) {
    const std::array<const char*, 9> topics = {"list.bullet.indent", "waveform.path.ecg", "memorychip",
                                               "network",            "magnifyingglass",   "thermometer.medium",
                                               "terminal",           "clock",             "lock.shield"};
    QImage image(3 * cell, 3 * cell, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 9; ++i) {
        const QRectF box((i % 3) * cell, (i / 3) * cell, cell, cell);
        QRadialGradient halo(box.center(), cell * 0.42);
        halo.setColorAt(0, QColor(mint.red(), mint.green(), mint.blue(), 60));
        halo.setColorAt(1, QColor(mint.red(), mint.green(), mint.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(box.center(), cell * 0.42, cell * 0.42);
        const double glyph = cell * 0.46;
        tw::TWSymbols::paint(p, QRectF(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph),
                             QString::fromLatin1(topics[std::size_t(i)]), mint);
        p.setBrush(paleGreen);
        for (int s = 0; s < 3; ++s) {
            const double angle = (i * 40 + s * 115) * M_PI / 180;
            const QPointF at = box.center() + QPointF(std::cos(angle), std::sin(angle)) * cell * 0.36;
            p.drawEllipse(at, cell * 0.018 * (s + 1), cell * 0.018 * (s + 1));
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_artwork <bundle folder> <icon file>\n", stderr);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    const QDir bundle(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(bundle.path())) return 1;
    const bool written = mark(512).save(bundle.filePath("PulseVorix.png")) &&
                         doodles(288).save(bundle.filePath("PageDoodles.png")) &&
                         mark(256).save(QString::fromLocal8Bit(argv[2]));
    return written ? 0 : 1;
}
