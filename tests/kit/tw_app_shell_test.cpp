/*
 * Tests the dashboard's navigation from plain values up to whole widgets drawn off screen.
 * Initials and the identities of items and sections are checked without a widget, as rows and
 * bindings rest on them. The shell tests then pass a selection binding over a shared Host: a click
 * goes from a row through the binding's setter into the Host, while a change made in the Host
 * reaches the rows when refreshSelection is called. Palettes are set with twTheme before case,
 * tracking, weight or colour is measured. The last tests cover the page header, alone and above a
 * scrolling page.
 */
#include "build_fonts.hpp"
#include "dashboard/tw_app_shell.hpp"
#include "dashboard/tw_page_header.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_motion.hpp"
#include "kit/tw_rule.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QAccessible>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextFragment>
#include <QVariantAnimation>
#include <memory>
#include <unordered_set>

namespace tw {
namespace {

// Initials are the first character of the first two words, in the case they were written. A run of
// spaces separates words once and a third word is dropped, so the fourth case gives MJ. A tab does
// not separate words, so that name counts as one.
TEST(Navigation, Initials) {
    const struct {
        const char* name;
        const char* initials;
    } cases[] = {
        {"Mira Okafor", "MO"},
        {"mira okafor", "mo"},
        {"Sol", "S"},
        {"  Mira   Jun  Okafor ", "MJ"},
        {"    ", ""},
        {"", ""},
        {"Mira\tOkafor", "M"},
        {"\u00c9lodie Z\u00fcrn", "\u00c9Z"},
        // A letter with a combining accent is one character.
        {"E\u0301mile Ba", "E\u0301B"},
    };
    for (const auto& c : cases) EXPECT_EQ(twInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

// The label serves as the id when none is given, so an item "A" and an item "A" with id "A" are
// equal and hash alike: the set keeps one. The number in the fourth argument takes part in
// equality, so a changed count makes a different item.
TEST(Navigation, IdentitiesOfItemsAndSections) {
    EXPECT_EQ(TWNavItem("Processes").id, "Processes");
    EXPECT_EQ(TWNavItem("Processes", QString("proc")).id, "proc");
    EXPECT_NE(TWNavItem("A", std::nullopt, std::nullopt, 1), TWNavItem("A", std::nullopt, std::nullopt, 2));
    EXPECT_EQ((std::unordered_set<TWNavItem>{TWNavItem("A"), TWNavItem("A", QString("A"))}.size()), 1u);
    // A section is known by its title, then by the id of its first item, and by an empty string
    // when it has neither.
    EXPECT_EQ(TWNavSection(QString("Monitor"), {TWNavItem("A")}).id(), "Monitor");
    EXPECT_EQ(TWNavSection(std::nullopt, {TWNavItem("A", QString("first")), TWNavItem("B")}).id(), "first");
    EXPECT_EQ(TWNavSection(std::nullopt, {}).id(), "");
}

class Shell : public pv::test::OffscreenApplicationTest {
protected:
    // A failed assertion here keeps the test body from running, so nothing is measured with a
    // fallback font.
    void SetUp() override { ASSERT_TRUE(pv::test::registerBuildFonts()); }

    // A host selection that counts its writes.
    struct Host {
        // The id of the selected item; empty when nothing is selected.
        std::optional<QString> selection;
        // Counts calls of the binding's setter. Tests that assign selection directly leave it
        // alone, so an increase comes from the shell.
        int writes = 0;
    };
    // Both functions hold the shared pointer by value, so the Host lives as long as the binding
    // does.
    static TWSelectionBinding bind(const std::shared_ptr<Host>& host) {
        return {[host] { return host->selection; },
                [host](const std::optional<QString>& id) {
                    host->selection = id;
                    ++host->writes;
                }};
    }
    // Tests index the rows in this order: 0 Overview, 1 Processes, 2 Ports, 3 Settings. Processes
    // has an id that differs from its label, which shows which of the two is written. The second
    // section has no title, so four rows come with one section title.
    static std::vector<TWNavSection> sections() {
        return {TWNavSection(QString("Monitor"), {TWNavItem("Overview"), TWNavItem("Processes", QString("proc"), QString("memorychip"), 12),
                                                  TWNavItem("Ports", std::nullopt, std::nullopt, -3)}),
                TWNavSection(std::nullopt, {TWNavItem("Settings")})};
    }
};

TEST_F(Shell, AClickWritesTheSelectionOnceAndMovesTheHighlight) {
    auto host = std::make_shared<Host>();
    TWAppShell shell("orbit", std::nullopt, sections(), bind(host), std::nullopt, new QWidget);
    twTheme(&shell, TWPalette::base());
    shell.resize(900, 600);
    const auto& rows = shell.rows();
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 4u);
    for (auto* row : rows) EXPECT_FALSE(row->isSelected());

    // The row must show its selection straight after the click, without a call of
    // refreshSelection.
    rows[1]->click();
    EXPECT_EQ(host->writes, 1);
    EXPECT_EQ(host->selection, "proc");
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_EQ(rows[1]->labelFont().weight(), QFont::Medium);
    EXPECT_EQ(rows[0]->labelFont().weight(), QFont::Normal);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rows[1])->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(rows[0])->state().selected);
    // The highlight moves with the kit's state animation (unless the desktop asks for less motion).
    if (!TWMotion::reduceMotion()) {
        EXPECT_EQ(rows[1]->highlightAnimation()->duration(), TWMotion::state().durationMs);
        // Jumping to the end of the animation sets the final highlight at once, so the test does
        // not wait on a timer.
        rows[1]->highlightAnimation()->setCurrentTime(rows[1]->highlightAnimation()->duration());
    }
    EXPECT_DOUBLE_EQ(rows[1]->highlight(), 1);

    // An item without an identifier writes its label.
    rows[3]->click();
    EXPECT_EQ(host->writes, 2);
    EXPECT_EQ(host->selection, "Settings");
    EXPECT_FALSE(rows[1]->isSelected());

    // The host changes the selection: no write back, no animation.
    host->selection = "Overview";
    // The assignment above bypasses the binding, so the shell learns of it by this call. The count
    // staying at 2 proves that reading the selection does not write it back.
    shell.refreshSelection();
    EXPECT_EQ(host->writes, 2);
    EXPECT_TRUE(rows[0]->isSelected());
    // Read without advancing the animation: a highlight that was still moving would be below 1.
    EXPECT_DOUBLE_EQ(rows[0]->highlight(), 1);
    host->selection.reset();
    shell.refreshSelection();
    for (auto* row : rows) EXPECT_FALSE(row->isSelected());
}

TEST_F(Shell, TheNavigationListShowsTheSidebarsSurface) {
    auto host = std::make_shared<Host>();
    TWAppShell shell("orbit", std::nullopt, sections(), bind(host), std::nullopt, new QWidget);
    TWPalette palette = TWPalette::base();
    palette.background = TWColor{1, 1, 1};
    // These channels are exactly 51, 102 and 153 of 255, so the pixel comparison needs no
    // tolerance. White as background makes a list that paints the wrong surface stand out.
    palette.surface = TWColor{0.2, 0.4, 0.6};
    twTheme(&shell, palette);
    shell.resize(900, 600);
    shell.show();
    processEvents();
    // Below the last row, in the list's own empty room.
    const QImage image = shell.grab().toImage();
    const QColor seen = image.pixelColor(8, shell.height() - 30);
    EXPECT_EQ(seen.rgb(), palette.surface.toQColor().rgb());
    // and the detail keeps the background.
    EXPECT_EQ(image.pixelColor(shell.width() - 8, shell.height() - 8).rgb(), palette.background.toQColor().rgb());
}

TEST_F(Shell, SidebarWidthsAndTheUserFooter) {
    auto host = std::make_shared<Host>();
    TWAppShell without("orbit", std::nullopt, sections(), bind(host), std::nullopt, new QWidget);
    EXPECT_EQ(without.footer(), nullptr);
    // The dividing rule belongs to the footer, so a shell without a user has none in its sidebar.
    EXPECT_TRUE(without.sidebar()->findChildren<TWRule*>().isEmpty());
    EXPECT_EQ(without.sidebar()->minimumWidth(), 210);
    EXPECT_EQ(without.sidebar()->maximumWidth(), 300);
    without.resize(1000, 600);
    without.show();
    processEvents();
    // The splitter's sizes are read after showing, once the layout has run. The sidebar opens at
    // 240, between its limits of 210 and 300.
    EXPECT_EQ(without.splitter()->sizes().front(), 240);

    TWAppShell with("orbit", std::nullopt, sections(), bind(host), TWShellUser{"Mira Okafor", QString("Admin")}, new QWidget);
    ASSERT_NE(with.footer(), nullptr);
    EXPECT_EQ(with.footer()->findChildren<TWRule*>().size(), 1);
    QStringList names;
    for (auto* label : with.footer()->findChildren<TWLabel*>()) names << label->text();
    EXPECT_EQ(names, (QStringList{"Mira Okafor", "Admin"}));
    bool badge = false;
    // The initials are looked for by accessible name, whatever widget type shows them.
    for (auto* child : with.footer()->findChildren<QWidget*>()) badge |= child->accessibleName() == "MO";
    EXPECT_TRUE(badge);
}

TEST_F(Shell, CaseAndTrackingFollowThePalette) {
    auto host = std::make_shared<Host>();
    for (const bool lower : {true, false}) {
        TWPalette palette = TWPalette::base();
        palette.uiLowercase = lower;
        TWAppShell shell("Orbit", std::nullopt, sections(), bind(host), std::nullopt, new QWidget);
        twTheme(&shell, palette);
        ASSERT_EQ(shell.sectionTitles().size(), 1u);
        const TWLabel* title = shell.sectionTitles().front();
        // Section titles turn to capitals when the palette does not ask for lower case. The brand
        // and the row labels below keep the case they were given.
        EXPECT_EQ(title->shownText(), lower ? "monitor" : "MONITOR");
        // Qt keeps letter spacing in 1/64 px.
        EXPECT_NEAR(title->currentFont().letterSpacing(), lower ? 0 : 0.9, 1.0 / 64);
        EXPECT_EQ(shell.brandLabel()->shownText(), lower ? "orbit" : "Orbit");
        EXPECT_EQ(shell.rows()[1]->shownLabel(), lower ? "processes" : "Processes");
    }
}

TEST_F(Shell, PageHeaderTitleFollowsThePalette) {
    const struct {
        // 750 lies halfway between bold at 700 and extra bold at 800, and the upper one is
        // expected.
        double weight;
        QFont::Weight expected;
    } weights[] = {{600, QFont::DemiBold}, {750, QFont::ExtraBold}};
    for (const auto& w : weights) {
        TWPalette palette = TWPalette::base();
        // Tracking is a share of the font size: -0.035 of 30 px is the -1.05 expected below.
        palette.displayTracking = -0.035;
        palette.displayWeight = w.weight;
        palette.displayLowercase = true;
        QWidget host;
        twTheme(&host, palette);
        auto* header = new TWPageHeader("Processes", QString("Everything Running"), nullptr, &host);
        // The title's style sits in its text document, so it is read from the first fragment there
        // and not from the widget's font.
        const QTextCharFormat title = header->title()->document().begin().begin().fragment().charFormat();
        EXPECT_DOUBLE_EQ(title.fontLetterSpacing(), -1.05);
        EXPECT_EQ(title.font().weight(), w.expected);
        EXPECT_EQ(title.font().pixelSize(), 30);
        EXPECT_EQ(header->title()->document().toPlainText(), "processes");
        // displayLowercase changes the title, while the description keeps its capitals.
        EXPECT_EQ(header->description()->document().toPlainText(), "Everything Running");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(header->title())->role(), QAccessible::Heading);
    }
}

TEST_F(Shell, TheHeaderStaysWhileThePageScrolls) {
    auto* content = new QWidget;
    // Far taller than the page's 600 px, so there is something to scroll.
    content->setMinimumHeight(3000);
    auto* actions = new QWidget;
    actions->setFixedSize(120, 40);
    TWPage page("Processes", std::nullopt, actions, content);
    twTheme(&page, TWPalette::base());
    page.resize(800, 600);
    page.show();
    processEvents();
    const QRect before = page.header()->geometry();
    EXPECT_EQ(before.top(), 0);
    // Without a description the actions still sit on the title block's bottom line.
    EXPECT_EQ(page.header()->actions()->geometry().bottom(), before.height() - 22 - 1);
    // The rule fills the header's last pixel row across its full width.
    EXPECT_EQ(page.header()->rule()->geometry(), QRect(0, before.height() - 1, before.width(), 1));
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    // Without a scroll range the checks below would pass with nothing having moved.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    processEvents();
    EXPECT_EQ(page.header()->geometry(), before);
    // The content's top now lies above the page, which proves that the page did scroll under the
    // unmoved header.
    EXPECT_LT(page.content()->mapTo(&page, QPoint(0, 0)).y(), 0);
    // A header without actions still draws its rule.
    TWPageHeader bare("Title");
    EXPECT_EQ(bare.actions(), nullptr);
    EXPECT_NE(bare.rule(), nullptr);
}

} // namespace
} // namespace tw
