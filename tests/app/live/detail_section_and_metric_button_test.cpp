// The inspector's titled section and the metric tiles' button.

#include "live/inspector/vorix_detail_section.hpp"
#include "live/metrics/metric_button.hpp"
#include "offscreen_application.hpp"
#include "theme/pulse_theme.hpp"

#include "kit/tw_display.hpp"

#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace pv {
namespace {

// Checks two widgets by drawn pixels and by reported state. The section tests show a themed page
// offscreen, grab it into an image and let dividerRows list the rows of one pixel column that
// carry the divider colour; those rows are then compared with widget positions. The button tests
// first check the rule that maps state to look, then send enter, press, release and leave events
// to a real button and read its look after each step.
class DetailSectionTest : public test::OffscreenApplicationTest {};

// Rows of column `x` of `image` drawn in the divider colour over black.
std::vector<int> dividerRows(const QImage& image, int x) {
    // The divider is blended over black, so each channel is multiplied by its alpha to get the
    // colour that ends up in the image. A white divider at alpha 0.2, for example, would leave 51
    // in each channel.
    const QColor line = PulseTheme::divider.toQColor();
    const double a = line.alphaF();
    const QColor expected = QColor::fromRgbF(float(line.redF() * a), float(line.greenF() * a), float(line.blueF() * a));
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        // Two steps of tolerance absorb rounding in the blend. The extra test against black keeps
        // bare background from counting when the divider is so faint that black itself lies within
        // the tolerance.
        if (std::abs(c.red() - expected.red()) <= 2 && std::abs(c.green() - expected.green()) <= 2 &&
            std::abs(c.blue() - expected.blue()) <= 2 && c != QColor(Qt::black))
            rows.push_back(y);
    }
    return rows;
}

TEST_F(DetailSectionTest, EmptySectionKeepsTitleSpaceAndTopLine) {
    QWidget page;
    pulseTheme(&page);
    // Clears the page's own style sheet, so the line found below cannot come from a rule set
    // there.
    page.setStyleSheet({});
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new VorixDetailSection(QStringLiteral("Context"), nullptr);
    column->addWidget(section);
    // The stretch takes the spare height, which leaves the section at its natural size instead of
    // filling the 120 pixels.
    column->addStretch(1);
    page.resize(300, 120);
    page.show();
    processEvents();
    EXPECT_EQ(section->titleView()->accessibleName(), QStringLiteral("CONTEXT"));
    EXPECT_EQ(section->titleView()->y(), VorixDetailSection::topSpace);
    EXPECT_GT(section->titleView()->height(), 0);
    const QImage image = section->grab().toImage();
    // Two pixels in from the right edge the column is clear of the short title. The single row 0
    // proves both that the top line is there and that no second line closes the section, even with
    // null content.
    EXPECT_EQ(dividerRows(image, image.width() - 2), (std::vector<int>{0}));
}

TEST_F(DetailSectionTest, StackedSectionsShowOneLineBetweenThem) {
    QWidget page;
    pulseTheme(&page);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto* first = new VorixDetailSection(QStringLiteral("Context"), new QLabel(QStringLiteral("Parent: bash (10)")));
    auto* second = new VorixDetailSection(QStringLiteral("Ports \u00b7 0"), new QLabel(QStringLiteral("none")));
    column->addWidget(first);
    column->addWidget(second);
    column->addStretch(1);
    page.resize(300, 240);
    page.show();
    processEvents();
    const QImage image = page.grab().toImage();
    // The far right column has no text: only the two sections' own top lines cross it.
    EXPECT_EQ(dividerRows(image, image.width() - 2), (std::vector<int>{first->y(), second->y()}));
    // bottom() is the last row inside the first section, so a greater y means that the two do not
    // overlap.
    EXPECT_GT(second->y(), first->geometry().bottom());
}

TEST(MetricButtonStyle, WashOnlyWhenHoveredAndEnabledAndDimmedWhilePressed) {
    using L = MetricButtonStyle::Look;
    // The first two arguments must both be true for the wash, while the third alone decides
    // between opacity 1.0 and 0.7. The last case shows that the two rules combine without
    // affecting each other.
    EXPECT_EQ(MetricButtonStyle::look(true, true, false), (L{true, 1.0}));
    EXPECT_EQ(MetricButtonStyle::look(true, false, false), (L{false, 1.0}));
    EXPECT_EQ(MetricButtonStyle::look(false, true, false), (L{false, 1.0}));
    EXPECT_EQ(MetricButtonStyle::look(false, true, true), (L{false, 0.7}));
    EXPECT_EQ(MetricButtonStyle::look(true, true, true), (L{true, 0.7}));
}

TEST_F(DetailSectionTest, MetricButtonFollowsPointerPressAndEnabledState) {
    QWidget page;
    pulseTheme(&page);
    auto* label = new QLabel(QStringLiteral("RAM in use"));
    auto* button = new MetricButton(label, &page);
    button->resize(160, 82);
    page.resize(200, 100);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });

    // The event is built and sent by hand, so the hover state does not depend on where a real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->look().wash);
    // The wash fills the whole rectangle, label or not.
    const QColor washed = button->grab().toImage().pixelColor(150, 75);
    EXPECT_NE(washed, QColor(Qt::black));

    button->setEnabled(false);
    EXPECT_FALSE(button->look().wash);
    // No second enter event is sent, so the button has to remember the hover while it is disabled
    // for the wash to come back.
    button->setEnabled(true);
    EXPECT_TRUE(button->look().wash);

    // A press on the label is a press on the tile.
    QTest::mousePress(button, Qt::LeftButton, {}, label->geometry().center());
    EXPECT_DOUBLE_EQ(button->look().opacity, 0.7);
    // The release lands inside the button, which is what makes QAbstractButton emit clicked; the
    // count of 1 below also rules out a second click from the label.
    QTest::mouseRelease(button, Qt::LeftButton, {}, label->geometry().center());
    EXPECT_DOUBLE_EQ(button->look().opacity, 1.0);
    EXPECT_EQ(clicks, 1);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->look().wash);
}

} // namespace
} // namespace pv
