/*
 * Renders each symbol name in a fixed list and judges the outcome by counting painted pixels, so a
 * name that resolves but draws nothing still fails. Every name goes through both ways of drawing,
 * straight onto a painter and by way of a QIcon. An unknown name must be reported by the return
 * value of either call.
 */
#include "kit/tw_symbols.hpp"
#include "offscreen_application.hpp"

#include <QImage>
#include <QPainter>

namespace tw {
namespace {

using Symbols = pv::test::OffscreenApplicationTest;

// Counts pixels with any alpha at all, so the faint edges of antialiased strokes count as much as
// solid ones and colour plays no part. The comparison yields 0 or 1, which is added directly.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST_F(Symbols, EverySymbolThePagesNamePaintsAGlyph) {
    // A symbol newly used by a page has to be added here by hand to be covered.
    const QStringList used = {"app",
                              "app.badge",
                              "app.dashed",
                              "arrow.clockwise",
                              "arrow.down.right.circle.fill",
                              "arrow.up.right",
                              "arrow.up.right.circle.fill",
                              "bell",
                              "bubble.left",
                              "checkmark",
                              "checkmark.square.fill",
                              "chevron.down",
                              "chevron.up",
                              "clock",
                              "clock.arrow.circlepath",
                              "cpu",
                              "doc.on.doc",
                              "doc.text.magnifyingglass",
                              "ellipsis",
                              "equal.circle.fill",
                              "exclamationmark.triangle",
                              "exclamationmark.triangle.fill",
                              "fan",
                              "gearshape.2",
                              "info.circle",
                              "internaldrive",
                              "list.bullet.indent",
                              "lock.shield",
                              "magnifyingglass",
                              "memorychip",
                              "network",
                              "paperplane",
                              "pause.circle",
                              "pause.fill",
                              "photo",
                              "play.fill",
                              "questionmark.circle",
                              "questionmark.circle.fill",
                              "sparkles",
                              "square",
                              "square.and.arrow.up",
                              "terminal",
                              "thermometer.medium",
                              "waveform.path.ecg",
                              "xmark",
                              "xmark.circle.fill"};
    for (const auto& name : used) {
        // A missing name ends the whole test here, while the softer checks below let the remaining
        // names run.
        ASSERT_TRUE(TWSymbols::contains(name)) << name.toStdString();
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without this fill, leftovers would be counted as ink.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(TWSymbols::paint(painter, QRectF(0, 0, 24, 24), name, Qt::white));
        // Painting must be finished before the pixels are read back.
        painter.end();
        const int inked = inkedPixels(image);
        // Something is drawn, and it is a glyph rather than a filled box.
        EXPECT_GT(inked, 20) << name.toStdString();
        // The limit is 518.4 of 576 pixels, so a solid box filling the image fails while outlines
        // and filled glyphs with some space around them pass.
        EXPECT_LT(inked, 24 * 24 * 0.9) << name.toStdString();
        const QIcon icon = TWSymbols::icon(name, Qt::white);
        EXPECT_FALSE(icon.isNull());
        // The icon is rendered at 32 pixels, a different size from the direct painting, so a null
        // check alone would not show that it draws.
        EXPECT_GT(inkedPixels(icon.pixmap(32, 32).toImage()), 20) << name.toStdString();
    }
    // This image is left unfilled because only the return value matters, not its pixels.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(TWSymbols::paint(painter, QRectF(0, 0, 8, 8), "no.such.symbol", Qt::white));
    EXPECT_TRUE(TWSymbols::icon("no.such.symbol", Qt::white).isNull());
}

} // namespace
} // namespace tw
