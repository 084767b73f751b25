// Remembered line breaks: a text asked again in another font, width or line limit is broken afresh, never
// answered with the lines of an earlier question.

#include "live/table/wrapped_lines.hpp"

#include "offscreen_application.hpp"

#include <QFontDatabase>

namespace pv {
namespace {

class WrappedLinesTest : public test::OffscreenApplicationTest {};

TEST_F(WrappedLinesTest, EachFontWidthAndLimitGetsItsOwnLines) {
    QFont small = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    small.setPixelSize(10);
    QFont large(small);
    large.setPixelSize(15);
    QFont bold(small);
    bold.setWeight(QFont::Bold);
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    struct Case {
        QFont font;
        QString text;
        int width;
        int maxLines;
    };
    const std::vector<Case> cases{
        {small, text, 400, 2}, {small, text, 60, 2},  {small, text, 60, 0}, {large, text, 60, 0},
        {bold, text, 60, 0},   {large, text, 400, 2}, {small, {}, 60, 0},   {small, text, 0, 0},
        {small, QStringLiteral("one\ntwo"), 400, 0},
    };
    WrappedLines lines;
    // Twice round, so the second round reads what the first one remembered.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(lines.of(c.font, c.text, c.width, c.maxLines), WrappedLines::wrap(c.font, c.text, c.width, c.maxLines))
                << c.font.pixelSize() << " " << c.width << " " << c.maxLines << " round " << round;

    // The cases really differ, so a memo that mixed them up would fail above.
    EXPECT_EQ(WrappedLines::wrap(small, text, 400, 2).size(), 1);
    EXPECT_EQ(WrappedLines::wrap(small, text, 60, 2).size(), 2);
    EXPECT_GT(WrappedLines::wrap(small, text, 60, 0).size(), 2);
    EXPECT_GT(WrappedLines::wrap(large, text, 60, 0).size(), WrappedLines::wrap(small, text, 60, 0).size());
    EXPECT_NE(WrappedLines::wrap(bold, text, 60, 0), WrappedLines::wrap(small, text, 60, 0));
}

} // namespace
} // namespace pv
