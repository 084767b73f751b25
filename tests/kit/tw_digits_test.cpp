// Numbers in fixed-width digit slots: a reading takes the same width whatever its digits, even in a font
// whose own figures differ in width.

#include "kit/tw_digits.hpp"
#include "offscreen_application.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace tw {
namespace {

class Digits : public pv::test::OffscreenApplicationTest {};

// The horizontal extent of the ink drawn for `text` right-aligned in a 200-pixel box.
std::pair<int, int> inkSpan(const QFont& font, const QString& text) {
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    TWDigits::draw(painter, QRectF(0, 0, 200, 40), Qt::AlignRight | Qt::AlignVCenter, text);
    painter.end();
    int left = 200, right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST_F(Digits, EveryDigitTakesTheWidestDigitsSlot) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    EXPECT_DOUBLE_EQ(TWDigits::width(font, QStringLiteral("111.1%")), TWDigits::width(font, QStringLiteral("888.8%")));
    const QFontMetricsF metrics(font);
    EXPECT_GE(TWDigits::width(font, QStringLiteral("11")), metrics.horizontalAdvance(QStringLiteral("11")));
    EXPECT_DOUBLE_EQ(TWDigits::width(font, QStringLiteral("MB")), metrics.horizontalAdvance(QStringLiteral("MB")));

    // The runs between digits are measured in the font asked for, also when the same reading comes back in
    // another font.
    QFont large(font);
    large.setPixelSize(20);
    for (int round = 0; round < 2; ++round)
        for (const QFont& f : {font, large})
            EXPECT_DOUBLE_EQ(TWDigits::width(f, QStringLiteral(" MB")), QFontMetricsF(f).horizontalAdvance(QStringLiteral(" MB")));

    // Right-aligned readings end at the box's edge and keep their text within it.
    const auto [left, right] = inkSpan(font, QStringLiteral("12.5%"));
    EXPECT_GE(right, 196);
    EXPECT_GT(left, 150);
}

} // namespace
} // namespace tw
