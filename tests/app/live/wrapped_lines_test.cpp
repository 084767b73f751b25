// Remembered measurements: a text asked again in another font, width or line limit is broken afresh, and a
// text line or measured label asked its height again after any change is measured afresh; neither answers
// with an earlier one.

#include "live/table/wrapped_lines.hpp"
#include "widgets/measured_label.hpp"
#include "widgets/text_line.hpp"

#include "offscreen_application.hpp"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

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

// A text line, and any measured label, remembers the height it needs at a width; every change of what it
// shows, however made, is measured afresh: its answer always equals a plain wrapped label's.
// A text line that measures afresh each time it is asked.
class FreshTextLine : public TextLine {
public:
    FreshTextLine() : TextLine(std::nullopt, tw::TWColor{}) {}
    int heightForWidth(int width) const override { return measureHeight(width); }
};

TEST_F(WrappedLinesTest, RememberedLabelHeightsFollowEveryChange) {
    const QString longText = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
    TextLine line(std::nullopt, tw::TWColor{});
    FreshTextLine freshLine;
    MeasuredLabel measured;
    measured.setWordWrap(true);
    QLabel freshLabel;
    freshLabel.setWordWrap(true);
    const std::pair<QLabel*, QLabel*> pairs[] = {{&line, &freshLine}, {&measured, &freshLabel}};
    for (const auto& [remembering, fresh] : pairs) {
        QLabel& plain = *fresh;
        plain.setTextFormat(remembering->textFormat());
        QFont larger = remembering->font();
        larger.setPixelSize(24);
        const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes{
            {"display", [&](QLabel& l) { l.setText(longText); }},
            {"shorter through setText", [](QLabel& l) { l.setText(QStringLiteral("alpha")); }},
            {"longer again", [&](QLabel& l) { l.setText(longText + longText); }},
            {"rich text", [&](QLabel& l) { l.setText(QStringLiteral("<h1>alpha</h1> beta gamma delta")); }},
            {"read as plain text", [](QLabel& l) { l.setTextFormat(Qt::PlainText); }},
            {"font", [&](QLabel& l) { l.setFont(larger); }},
            {"margin", [](QLabel& l) { l.setMargin(9); }},
            {"indent", [](QLabel& l) { l.setIndent(30); }},
            {"contents margins", [](QLabel& l) { l.setContentsMargins(4, 12, 4, 12); }},
            {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        };
        for (const auto& [what, change] : changes) {
            change(*remembering);
            change(plain);
            // Twice at each width, so the second answer comes from what the label remembered.
            for (const int width : {60, 240, 60, 240, 900, 75, 130, 200, 60})
                EXPECT_EQ(remembering->heightForWidth(width), plain.heightForWidth(width)) << what << " at " << width;
        }
    }
    // The changes really change the answer, so a label that kept an old height would fail above.
    QLabel narrow(longText);
    narrow.setWordWrap(true);
    EXPECT_GT(narrow.heightForWidth(60), narrow.heightForWidth(900));
    QLabel rich(QStringLiteral("<h1>alpha</h1> beta gamma delta"));
    rich.setWordWrap(true);
    const int asRichText = rich.heightForWidth(240);
    rich.setTextFormat(Qt::PlainText);
    EXPECT_NE(rich.heightForWidth(240), asRichText);
}

TEST_F(WrappedLinesTest, ATextLineBreaksAWordWiderThanItselfAndDrawsWhatItMeasured) {
    // A path with a folder name wider than the line: a label lets that name run past its edge; the text line
    // breaks it.
    const QString path = QStringLiteral("Declared change: /srv/builds/0123456789abcdef0123456789abcdef0123456789abcdef/"
                                        "out.log");
    TextLine line(std::nullopt, tw::TWColor{1, 1, 1});
    line.display(path);
    QLabel label(path);
    label.setWordWrap(true);
    const int width = 160;
    const int lineHeight = line.fontMetrics().height();
    const int advance = line.fontMetrics().horizontalAdvance(path);
    const int height = line.heightForWidth(width);
    EXPECT_GE(height, (advance / width) * lineHeight);
    EXPECT_GT(height, label.heightForWidth(width));

    // Its last line is drawn at the bottom of the height it asked for.
    line.resize(width, height);
    QImage image(line.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    line.render(&image, {}, {}, QWidget::DrawChildren);
    bool inkAtTheBottom = false;
    for (int y = height - lineHeight; y < height; ++y)
        for (int x = 0; x < width; ++x) inkAtTheBottom = inkAtTheBottom || qGray(image.pixel(x, y)) > 128;
    EXPECT_TRUE(inkAtTheBottom);
    // Words that fit break between words as a label breaks them.
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    line.display(words);
    label.setText(words);
    EXPECT_EQ(line.heightForWidth(width), label.heightForWidth(width));
}

} // namespace
} // namespace pv
