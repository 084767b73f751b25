// Lines kept laid out draw the pixels QPainter::drawText draws for the same box, alignment, font and text,
// also when the same text comes back in another font or box, and when it overflows its box.

#include "theme/shaped_texts.hpp"

#include "offscreen_application.hpp"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <functional>

namespace pv {
namespace {

class ShapedTextsTest : public test::OffscreenApplicationTest {};

struct Case {
    QFont font;
    QRectF box;
    Qt::Alignment alignment;
    QString text;
    // A widget's painter runs left to right; an image's takes the direction from the text.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

QImage drawn(const Case& c, const std::function<void(QPainter&)>& draw) {
    QImage image(160, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setLayoutDirection(c.direction);
    painter.setFont(c.font);
    painter.setPen(QColor(230, 240, 235));
    draw(painter);
    return image;
}

TEST_F(ShapedTextsTest, DrawsWhatDrawTextDraws) {
    QFont small = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    small.setPixelSize(10);
    QFont large(small);
    large.setPixelSize(15);
    large.setWeight(QFont::DemiBold);
    const QString name = QStringLiteral("postgres: writer");
    const Qt::Alignment middle = Qt::AlignLeft | Qt::AlignVCenter;
    const Case cut{large, QRectF(4, 20, 40, 18), middle, name}; // wider than its box: cut at the box
    QFont points(small);
    points.setPointSize(9);
    const std::vector<Case> cases{
        {small, QRectF(4, 10.5, 150, 13), middle, name},
        {large, QRectF(4, 10.5, 150, 18), middle, name}, // the same text in another font
        {small, QRectF(4, 10.5, 150, 13), middle, QStringLiteral("\u05d0\u05d1 build 12"), Qt::LayoutDirectionAuto},
        {small, QRectF(4, 10.5, 150, 13), middle, QStringLiteral("\u05d0\u05d1 build 12")},
        {small, QRectF(20, 10, 100, 24), Qt::AlignCenter, QStringLiteral("Stop\u2026")},
        {small, QRectF(6, 0, 150, 54), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("DEVELOPMENT \u00b7 12")},
        cut,
        {small, QRectF(4, 20, 150, 13), middle, QStringLiteral("a\tb")}, // drawn by drawText itself
        {points, QRectF(4, 20, 150, 16), middle, name},
        {small, QRectF(4, 20, 150, 13), Qt::AlignRight | Qt::AlignVCenter, name},
        {small, QRectF(4, 20, 150, 13), middle, QString()},
    };
    ShapedTexts texts;
    // Twice round, so the second round draws from what the first one kept.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const QImage expected = drawn(c, [&](QPainter& p) { p.drawText(c.box, static_cast<int>(c.alignment), c.text); });
            const QImage actual = drawn(c, [&](QPainter& p) { texts.draw(p, c.box, c.alignment, c.text); });
            EXPECT_EQ(actual, expected) << c.text.toStdString() << " " << c.font.pixelSize() << " round " << round;
        }
    }
    // The overflowing case really overflows: unclipped, it would draw past its box.
    const QImage unclipped = drawn(cut, [&](QPainter& p) {
        p.drawText(cut.box, static_cast<int>(cut.alignment) | Qt::TextDontClip, cut.text);
    });
    EXPECT_NE(unclipped, drawn(cut, [&](QPainter& p) { texts.draw(p, cut.box, cut.alignment, cut.text); }));
}

TEST_F(ShapedTextsTest, KeepsTwoGenerationsAtMost) {
    QImage image(100, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(10);
    painter.setFont(font);
    ShapedTexts texts;
    const int many = 3 * static_cast<int>(ShapedTexts::generationSize);
    for (int i = 0; i < many; ++i) texts.draw(painter, QRectF(0, 0, 100, 20), Qt::AlignLeft, QString::number(i));
    EXPECT_LE(texts.count(), 2 * static_cast<int>(ShapedTexts::generationSize));
    EXPECT_GE(texts.count(), static_cast<int>(ShapedTexts::generationSize));
    texts.clear();
    EXPECT_EQ(texts.count(), 0);
}

} // namespace
} // namespace pv
