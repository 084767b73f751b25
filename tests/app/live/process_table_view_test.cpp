// The process table as a person meets it: what each row's cells, tooltips and accessibility labels say on
// each page, the stop button (which only ever opens the stop review), the row menu with its clipboard
// contents and its show and enable rules, and the sort headers' words and clicks.

#include "live/table/process_table_view.hpp"

#include "build_fonts.hpp"
#include "live/table/process_table_header.hpp"
#include "live/table/process_table_model.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMenu>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QTest>
#include <QTextLayout>

#include <unistd.h>

namespace pv {
namespace {

using test::Proc;
using Column = ProcessTableModel::Column;

constexpr std::uint64_t t0 = 1'800'000'000'000'000; // the pass's date in microseconds since 1970

class TableView : public test::OffscreenApplicationTest {
protected:
    TableView() {
        scripted.now = Date::fromUnix(1'800'000'100);
        live.publishSnapshot(test::snapshotAt(
            Date::fromUnix(1'800'000'000),
            {
                {.pid = 300, .started = t0 - 3'600'000'000, .name = "vite", .executable = "/usr/bin/node",
                 .directory = "/home/me/site", .cpu = 12.5, .memory = 1536ULL << 20, .terminal = true,
                 .ports = {test::tcp(8080), test::tcp(443, "0.0.0.0"), ListeningPort{443, "UDP", "::", false},
                           test::tcp(22, "::1"), test::tcp(8000), test::tcp(1), test::tcp(2), test::tcp(3)},
                 .portsIncomplete = true},
                {.pid = 301, .parent = 300, .started = t0 - 59'000'000, .name = "esbuild",
                 .ports = {test::tcp(24678)}},
                {.pid = 302, .started = 0, .uid = test::someoneElse(), .name = "cupsd",
                 .executable = "/usr/sbin/cupsd", .ports = {test::tcp(631)}},
                {.pid = 310, .started = t0 - 90'061'000'000, .name = "claude",
                 .executable = "/usr/local/bin/claude", .directory = "/home/me/site", .cpu = 4, .terminal = true},
                {.pid = 311, .parent = 310, .started = t0 - 10'000'000, .name = "rg"},
                {.pid = static_cast<std::int32_t>(getpid()), .name = "pulsevorix", .ports = {test::tcp(45000)}},
            }));
        live.setIncludeSystem(true);
    }

    QModelIndex cell(ProcessTableView& view, int pid, Column column) const {
        const auto& columns = view.tableModel()->columns();
        const int at = static_cast<int>(std::find(columns.begin(), columns.end(), column) - columns.begin());
        for (const LiveProcess* p : view.tableModel()->displayedRows())
            if (p->id().pid == pid) return view.tableModel()->indexOf(p->id(), at);
        return {};
    }

    static QString role(const QModelIndex& index, int role) { return index.data(role).toString(); }

    void showView(ProcessTableView& view) {
        view.resize(1100, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    test::ScriptedServices scripted;
    test::TestLiveModel live{scripted.services()};
};

TEST_F(TableView, CellsOfTheProcessesPage) {
    ProcessTableView view(live, LivePage::workloads);
    const QModelIndex running = cell(view, 301, Column::running);
    // The row's clock is the pass's date, not the model's later "now".
    EXPECT_EQ(role(running, Qt::DisplayRole), QStringLiteral("0m 59s"));
    EXPECT_EQ(role(running, Qt::AccessibleTextRole), QStringLiteral("Running for 0m 59s"));
    EXPECT_EQ(role(cell(view, 300, Column::running), Qt::DisplayRole), QStringLiteral("1h 0m"));
    EXPECT_EQ(role(cell(view, 310, Column::running), Qt::DisplayRole), QStringLiteral("1d 1h"));
    EXPECT_EQ(role(cell(view, 302, Column::running), Qt::DisplayRole), QStringLiteral("Unknown"));

    EXPECT_EQ(role(cell(view, 300, Column::cpu), Qt::DisplayRole), QStringLiteral("12.5%"));
    EXPECT_EQ(role(cell(view, 300, Column::cpu), Qt::AccessibleTextRole), QStringLiteral("CPU 12.5 percent"));
    EXPECT_EQ(role(cell(view, 301, Column::cpu), Qt::DisplayRole), QStringLiteral("\u2014"));
    EXPECT_EQ(role(cell(view, 301, Column::cpu), Qt::ToolTipRole),
              QStringLiteral("CPU needs two readable samples. Refresh to measure again."));
    EXPECT_EQ(role(cell(view, 300, Column::memory), Qt::AccessibleTextRole).left(13), QStringLiteral("Resident RAM "));

    const QModelIndex ports = cell(view, 300, Column::ports);
    EXPECT_EQ(role(ports, Qt::DisplayRole), QStringLiteral("1, 2, 3, 22, 443, 8000, 8080"));
    EXPECT_EQ(role(ports, Qt::ToolTipRole).count(QLatin1Char('\n')), 7); // one line per socket
    EXPECT_TRUE(ports.data(ProcessTableModel::listingPortsRole).toBool());
    EXPECT_EQ(role(cell(view, 311, Column::ports), Qt::AccessibleTextRole), QStringLiteral("No observed ports"));

    const QModelIndex name = cell(view, 310, Column::process);
    EXPECT_EQ(role(name, Qt::DisplayRole), QStringLiteral("Claude")); // the agent label
    EXPECT_EQ(role(name, Qt::ToolTipRole), QStringLiteral("/usr/local/bin/claude"));
    EXPECT_EQ(role(name, ProcessTableModel::subtitleRole), QStringLiteral("site \u00b7 310"));
    // Only the Ports and Agent sessions pages add the context and start lines.
    EXPECT_TRUE(role(name, ProcessTableModel::contextRole).isEmpty());
    EXPECT_TRUE(role(name, ProcessTableModel::startRole).isEmpty());
}

TEST_F(TableView, PortsPageLeadsWithProminentPortsAndEndsWithStop) {
    ProcessTableView view(live, LivePage::ports);
    live.setSearch("80");
    const QModelIndex lead = cell(view, 300, Column::leadingPorts);
    ASSERT_TRUE(lead.isValid());
    EXPECT_EQ(role(lead, Qt::DisplayRole), QStringLiteral("8000, 8080, 1, 2, 3, 22"));
    EXPECT_EQ(role(lead, ProcessTableModel::morePortsRole), QStringLiteral("+1 more \u00b7 select to inspect"));
    EXPECT_EQ(role(lead, ProcessTableModel::bindScopeRole), QStringLiteral("Observed mixed binds"));
    EXPECT_EQ(role(lead, ProcessTableModel::partialPortsRole), QStringLiteral("Partial coverage"));
    EXPECT_TRUE(role(lead, Qt::ToolTipRole).endsWith(QStringLiteral("Select the process for every endpoint.")));
    live.setSearch({});

    const QModelIndex name = cell(view, 300, Column::process);
    EXPECT_EQ(role(name, ProcessTableModel::contextRole), QStringLiteral("Executable: node"));
    EXPECT_TRUE(role(name, ProcessTableModel::startRole).endsWith(QStringLiteral(" \u00b7 1h 0m ago")));
    EXPECT_EQ(role(cell(view, 302, Column::process), ProcessTableModel::startRole),
              QStringLiteral("Start time unavailable"));

    const QModelIndex stop = cell(view, 300, Column::stop);
    EXPECT_EQ(role(stop, Qt::DisplayRole), QStringLiteral("Stop\u2026"));
    EXPECT_EQ(role(stop, Qt::AccessibleTextRole), QStringLiteral("Review stop for vite, PID 300"));
    EXPECT_EQ(role(stop, Qt::ToolTipRole), QStringLiteral("Review this process before stopping it and releasing its ports."));
    EXPECT_TRUE(stop.data(ProcessTableModel::stopEnabledRole).toBool());
    for (const int restricted : {302, static_cast<int>(getpid())}) {
        const QModelIndex refused = cell(view, restricted, Column::stop);
        EXPECT_FALSE(refused.data(ProcessTableModel::stopEnabledRole).toBool());
        EXPECT_EQ(role(refused, Qt::ToolTipRole).toStdString(),
                  std::string(live.observedProcess(*view.tableModel()->process(refused))->stopRestriction().value()));
    }

    // A row that says more is taller.
    showView(view);
    EXPECT_GT(view.visualRect(cell(view, 300, Column::process)).height(),
              view.visualRect(cell(view, 301, Column::process)).height());
}

// Row heights are remembered by their texts, font and widths; each check compares with a table that never
// measured anything, after the width, the font or a process's texts change.
TEST_F(TableView, RowHeightsFollowWidthFontAndTexts) {
    // The table is set in the theme's face, as the program registers it.
    ASSERT_TRUE(test::registerBuildFonts());
    const auto heights = [&](ProcessTableView& view) {
        std::vector<int> out;
        for (const LiveProcess* p : view.tableModel()->displayedRows())
            out.push_back(view.visualRect(cell(view, p->id().pid, Column::process)).height());
        return out;
    };
    const auto measuredAfresh = [&](const ProcessTableView& like) {
        ProcessTableView fresh(live, LivePage::ports);
        fresh.setFont(like.font());
        fresh.resize(like.size());
        fresh.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        return heights(fresh);
    };
    ProcessTableView view(live, LivePage::ports);
    showView(view);
    const std::vector<int> wide = heights(view);
    EXPECT_EQ(wide, measuredAfresh(view));

    // Narrower, still wide enough for the fixed columns: the start lines wrap. (Qt measures rows again at its
    // next relayout, as after a pass.)
    view.resize(520, 700);
    view.doItemsLayout();
    const std::vector<int> narrow = heights(view);
    EXPECT_NE(narrow, wide);
    EXPECT_EQ(narrow, measuredAfresh(view));

    QFont large = view.font();
    large.setPixelSize(20);
    view.setFont(large);
    view.doItemsLayout();
    const std::vector<int> larger = heights(view);
    EXPECT_NE(larger, narrow);
    EXPECT_EQ(larger, measuredAfresh(view));

    // The same processes, one of them with a name that now takes two lines.
    std::vector<Proc> procs;
    for (const LiveProcess& p : live.state().snapshot->processes())
        procs.push_back({.pid = p.id().pid, .parent = p.parent(), .started = p.id().started, .uid = p.uid(),
                         .name = p.id().pid == 301 ? "esbuild-with-a-name-long-enough-to-take-two-lines" : p.name(),
                         .executable = p.executable(), .directory = p.directory(), .cpu = p.cpu(),
                         .memory = p.memory(), .terminal = p.hasControllingTerminal(), .ports = p.ports(),
                         .portsIncomplete = p.portsIncomplete()});
    live.publishSnapshot(test::snapshotAt(Date::fromUnix(1'800'000'005), procs));
    view.doItemsLayout();
    const std::vector<int> renamed = heights(view);
    EXPECT_NE(renamed, larger);
    EXPECT_EQ(renamed, measuredAfresh(view));
}

// The parts of a widget that were painted, from its paint events.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion take() { return std::exchange(region_, QRegion()); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QRegion region_;
};

// A pass redraws only the rows whose look changed at their place on screen (an idle table whose texts stay
// the same redraws nothing), even when the sort moves rows; and what the screen shows afterwards is what a
// full redraw paints, also after rows went.
TEST_F(TableView, APassRedrawsOnlyTheRowsThatLookDifferent) {
    ProcessTableView view(live, LivePage::workloads);
    showView(view);
    view.selectionModel()->clearCurrentIndex();
    PaintedRegion painted(view.viewport());
    QApplication::processEvents();
    painted.take();

    const auto rowPlace = [&](int pid) {
        const QRect cellPlace = view.visualRect(cell(view, pid, Column::process));
        return QRect(0, cellPlace.top(), view.viewport()->width(), cellPlace.height());
    };
    const auto shownPids = [&] {
        std::vector<int> out;
        for (const LiveProcess* p : view.tableModel()->displayedRows()) out.push_back(p->id().pid);
        return out;
    };
    const auto current = [&] {
        std::vector<Proc> procs;
        for (const LiveProcess& p : live.state().snapshot->processes())
            procs.push_back({.pid = p.id().pid, .parent = p.parent(), .started = p.id().started, .uid = p.uid(),
                             .name = p.name(), .executable = p.executable(), .directory = p.directory(),
                             .cpu = p.cpu(), .memory = p.memory(), .terminal = p.hasControllingTerminal(),
                             .ports = p.ports(), .portsIncomplete = p.portsIncomplete()});
        return procs;
    };
    const auto find = [](std::vector<Proc>& procs, int pid) -> Proc& {
        return *std::find_if(procs.begin(), procs.end(), [pid](const Proc& p) { return p.pid == pid; });
    };
    // What the screen holds is what a full redraw of the same rows paints.
    const auto screenShowsAFullRedraw = [&] {
        const QImage onScreen = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return onScreen == view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const Date passDate = live.state().snapshot->date();
    const auto pass = [&](const std::vector<Proc>& procs) {
        live.publishSnapshot(test::snapshotAt(passDate, procs));
        QApplication::processEvents();
        return painted.take();
    };

    // The same readings again: nothing to draw.
    EXPECT_TRUE(pass(current()).isEmpty());

    // One row's memory changes: that row only.
    auto procs = current();
    find(procs, 311).memory = 900ULL << 20;
    EXPECT_EQ(pass(procs), QRegion(rowPlace(311)));

    // Two rows change places under the processor sort: their two places.
    procs = current();
    find(procs, 301).cpu = 2;
    find(procs, 311).cpu = 1;
    pass(procs);
    const std::vector<int> before = shownPids();
    find(procs, 301).cpu = 1;
    find(procs, 311).cpu = 2;
    const QRegion swapped = pass(procs);
    ASSERT_NE(shownPids(), before);
    ASSERT_EQ(rowPlace(301).height(), rowPlace(311).height());
    EXPECT_EQ(swapped, QRegion(rowPlace(301)) + QRegion(rowPlace(311)));
    EXPECT_TRUE(screenShowsAFullRedraw());

    // A process goes: at least from its place down to the end of the viewport.
    procs = current();
    const int goneTop = rowPlace(302).top();
    std::erase_if(procs, [](const Proc& p) { return p.pid == 302; });
    EXPECT_TRUE(pass(procs).contains(QRect(0, goneTop, view.viewport()->width(), view.viewport()->height() - goneTop)));

    EXPECT_TRUE(screenShowsAFullRedraw());
}

// A group's title row runs across the table: its title is drawn past the narrow first column it belongs to.
TEST_F(TableView, GroupTitlesRunAcrossTheRow) {
    live.setGrouping(ProcessGrouping::kind);
    ProcessTableView view(live, LivePage::workloads);
    showView(view);
    const QModelIndex group = view.tableModel()->index(0, 0);
    ASSERT_TRUE(group.data(ProcessTableModel::groupRole).toBool());
    // Without focus: the table's focus ring runs along its edges, the row's ink is what is measured here.
    view.clearFocus();
    QCoreApplication::processEvents();
    const QImage shown = view.viewport()->grab().toImage();
    const QRect row = view.visualRect(group);
    const int firstColumnEnd = view.header()->sectionViewportPosition(0) + view.header()->sectionSize(0);
    int inkEnd = -1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) > 60) inkEnd = std::max(inkEnd, x);
    EXPECT_GT(inkEnd, firstColumnEnd + 20);
    EXPECT_LT(inkEnd, view.viewport()->width() / 2); // the title, not a fill across the row
}

// The view repaints a single cell on its own (a hover, a cell whose reading changed): each cell of a title row
// draws the part of the title that lies in it, so the title stays whole after any such repaint.
TEST_F(TableView, RepaintingOneCellOfAGroupRowKeepsItsPartOfTheTitle) {
    live.setGrouping(ProcessGrouping::kind);
    ProcessTableView view(live, LivePage::workloads);
    showView(view);
    const QModelIndex group = view.tableModel()->index(0, 0);
    ASSERT_TRUE(group.data(ProcessTableModel::groupRole).toBool());
    view.selectionModel()->clear();
    // The whole viewport and each cell alone, drawn the same way.
    const auto drawn = [&](const QRegion& region) {
        QImage image(view.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        // render() places the region's top left corner at the offset given: keep it where it is.
        view.viewport()->render(&image, region.boundingRect().topLeft(), region);
        return image;
    };
    const QImage whole = drawn(QRegion(view.viewport()->rect()));
    const auto inked = [](const QImage& image, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) > 60) return true;
        return false;
    };
    bool titleBeyondFirstCell = false;
    for (int column = 1; column < view.tableModel()->columnCount(); ++column) {
        SCOPED_TRACE(column);
        const QRect place = view.visualRect(group.siblingAtColumn(column)).intersected(view.viewport()->rect());
        if (place.isEmpty()) continue;
        titleBeyondFirstCell |= inked(whole, place);
        // Only this cell painted, as the view paints it for an update of that cell alone.
        const QImage alone = drawn(QRegion(place));
        EXPECT_EQ(alone.copy(place), whole.copy(place));
    }
    EXPECT_TRUE(titleBeyondFirstCell); // the title does reach past the first cell
}

// A process picks its own working folder and name: whatever they hold, the row's second line keeps the pid's
// digits in order and after the name, as the layout the row is drawn with places them.
TEST_F(TableView, AFolderNameCannotMoveOrReverseThePidBesideIt) {
    live.publishSnapshot(test::snapshotAt(
        Date::fromUnix(1'800'000'000),
        {
            {.pid = 14930, .name = "a", .directory = "/home/me/DASHES\u202egnp.exe"},                // override
            {.pid = 22402, .name = "b", .directory = "/home/me/\u05e9\u05dc\u05d5\u05dd 7"},            // right-to-left
            {.pid = 31337, .name = "c", .directory = "/home/me/\u202dx\u202c\u2069\u2067\u05d0"},      // stray controls
            {.pid = 4242, .name = "d", .directory = "/home/me/site"},                                   // plain
        }));
    ProcessTableView view(live, LivePage::workloads);
    showView(view);
    for (const int pid : {14930, 22402, 31337, 4242}) {
        SCOPED_TRACE(pid);
        const QString line = role(cell(view, pid, Column::process), ProcessTableModel::subtitleRole);
        const QString digits = QString::number(pid);
        ASSERT_TRUE(line.endsWith(digits)) << line.toStdString();
        const int at = static_cast<int>(line.size() - digits.size());
        QTextLayout layout(line, view.font());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight); // as the table's painter lays a row out
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(100000);
        layout.endLayout();
        const auto left = [&](int from, int length) {
            double x = 1e9;
            for (const QGlyphRun& run : layout.glyphRuns(from, length)) x = std::min(x, run.boundingRect().left());
            return x;
        };
        double nameRight = -1e9;
        for (const QGlyphRun& run : layout.glyphRuns(0, at)) nameRight = std::max(nameRight, run.boundingRect().right());
        double previous = nameRight - 0.5;
        for (int i = 0; i < digits.size(); ++i) {
            const double x = left(at + i, 1);
            EXPECT_GT(x, previous) << "digit " << i << " of " << line.toStdString();
            previous = x;
        }
    }
    EXPECT_EQ(role(cell(view, 4242, Column::process), ProcessTableModel::subtitleRole), QStringLiteral("site \u00b7 4242"));
}

// The table scrolls by row whatever the style prefers: scrolling by pixel would make each relayout measure
// every row of the page.
TEST_F(TableView, ScrollsByRowUnderAnyStyle) {
    struct ScrollingByPixel : QProxyStyle {
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* returned) const override {
            if (hint == SH_ItemView_ScrollMode) return QAbstractItemView::ScrollPerPixel;
            return QProxyStyle::styleHint(hint, option, widget, returned);
        }
    } style;
    ProcessTableView view(live, LivePage::workloads);
    view.setStyle(&style);
    EXPECT_EQ(view.verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    QListView plain;
    plain.setStyle(&style);
    EXPECT_EQ(plain.verticalScrollMode(), QAbstractItemView::ScrollPerPixel); // the style really asks for pixels
}

TEST_F(TableView, StopButtonOpensTheReviewOnlyWhenAllowed) {
    ProcessTableView view(live, LivePage::agents);
    showView(view);
    const QModelIndex agent = cell(view, 310, Column::process);
    ASSERT_TRUE(agent.isValid());
    EXPECT_EQ(role(cell(view, 310, Column::stop), Qt::ToolTipRole),
              QStringLiteral("Review this agent and its observed children before stopping them."));

    // A click on the button: the agent and its children go to the review; the row is not selected.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.stopButtonRect(agent).center());
    ASSERT_TRUE(live.state().review);
    std::vector<int> targets;
    for (const LiveProcess& p : live.state().review->targets) targets.push_back(p.id().pid);
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<int>{310, 311}));
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
    live.dismissReview();

    // While a stop runs every button is disabled and a click does nothing; the row's menu still offers stops.
    live.editableState().performingAction = true;
    emit live.performingActionChanged();
    EXPECT_FALSE(cell(view, 310, Column::stop).data(ProcessTableModel::stopEnabledRole).toBool());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.stopButtonRect(agent).center());
    EXPECT_FALSE(live.state().review);
    std::unique_ptr<QMenu> menu(view.menuFor(agent));
    EXPECT_TRUE(menu->actions().back()->isEnabled());
    live.editableState().performingAction = false;
    emit live.performingActionChanged();

    // A click beside the button selects the row as usual.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(agent).center());
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_FALSE(live.state().review);
}

TEST_F(TableView, RowMenuItemsClipboardAndStops) {
    ProcessTableView view(live, LivePage::workloads);
    const auto titles = [](QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    };
    const auto trigger = [](QMenu& menu, const QString& title) {
        for (QAction* a : menu.actions())
            if (a->text() == title) return a->trigger();
        FAIL() << title.toStdString();
    };

    std::unique_ptr<QMenu> full(view.menuFor(cell(view, 300, Column::process)));
    EXPECT_EQ(titles(*full), (QStringList{"copy pid", "copy project path", "open project folder",
                                          "reveal executable in the file manager", "copy endpoints", "|",
                                          QStringLiteral("stop this process\u2026"), QStringLiteral("review family stop\u2026")}));
    EXPECT_EQ(full->actions().first()->toolTip(), QStringLiteral("Copy PID"));
    trigger(*full, "copy pid");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("300"));
    trigger(*full, "copy project path");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/home/me/site"));
    trigger(*full, "copy endpoints");
    const QStringList endpoints = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    EXPECT_EQ(endpoints.size(), 8);
    EXPECT_TRUE(endpoints.contains(QStringLiteral("TCP [::1]:22")));
    EXPECT_TRUE(endpoints.contains(QStringLiteral("UDP [::]:443")));

    trigger(*full, QStringLiteral("review family stop\u2026"));
    ASSERT_TRUE(live.state().review);
    EXPECT_EQ(live.state().review->targets.size(), 2u); // vite and its esbuild child
    live.dismissReview();

    // No folder: no folder items; another user's daemon: both stops disabled.
    std::unique_ptr<QMenu> restricted(view.menuFor(cell(view, 302, Column::process)));
    EXPECT_EQ(titles(*restricted), (QStringList{"copy pid", "reveal executable in the file manager", "copy endpoints",
                                                "|", QStringLiteral("stop this process\u2026"),
                                                QStringLiteral("review family stop\u2026")}));
    EXPECT_FALSE(restricted->actions()[4]->isEnabled());
    EXPECT_FALSE(restricted->actions()[5]->isEnabled());
    // No ports: no endpoints.
    std::unique_ptr<QMenu> quiet(view.menuFor(cell(view, 311, Column::process)));
    EXPECT_FALSE(titles(*quiet).contains(QStringLiteral("copy endpoints")));

    std::unique_ptr<QMenu> child(view.menuFor(cell(view, 311, Column::process)));
    trigger(*child, QStringLiteral("stop this process\u2026"));
    ASSERT_TRUE(live.state().review);
    ASSERT_EQ(live.state().review->targets.size(), 1u);
    EXPECT_EQ(live.state().review->targets[0].id().pid, 311);
}

TEST_F(TableView, SortHeadersSpeakAndClickThroughTheModel) {
    ProcessTableView view(live, LivePage::workloads);
    showView(view);
    ProcessTableHeader* header = view.sortHeader();
    EXPECT_EQ(header->sortButton(0), nullptr); // above the icons
    SortHeaderButton* ram = header->sortButton(4);
    SortHeaderButton* cpu = header->sortButton(3);
    ASSERT_TRUE(ram && cpu);
    EXPECT_EQ(ram->accessibleName(), QStringLiteral("Sort by ram"));
    EXPECT_EQ(ram->accessibleDescription(), QStringLiteral("Not sorted"));
    EXPECT_EQ(ram->toolTip(), QStringLiteral("Sort by ram"));
    EXPECT_TRUE(cpu->active());
    EXPECT_EQ(cpu->toolTip(), QStringLiteral("Click to reverse sort order"));
    EXPECT_EQ(cpu->chevron(), QStringLiteral("chevron.down"));

    struct Step {
        bool ascending;
        const char* chevron;
        const char* value;
    };
    for (const Step& step : {Step{false, "chevron.down", "Descending"}, Step{true, "chevron.up", "Ascending"},
                             Step{false, "chevron.down", "Descending"}}) {
        QTest::mouseClick(ram, Qt::LeftButton);
        ASSERT_EQ(live.state().sortOrder.size(), 1u);
        EXPECT_EQ(live.state().sortOrder[0], (ProcessSortComparator{ProcessSortKey::memory, step.ascending}));
        EXPECT_TRUE(ram->active());
        EXPECT_FALSE(cpu->active());
        EXPECT_EQ(ram->chevron(), QString::fromLatin1(step.chevron));
        EXPECT_EQ(ram->accessibleDescription(), QString::fromLatin1(step.value));
        EXPECT_EQ(ram->toolTip(), QStringLiteral("Click to reverse sort order"));
    }
    // The buttons lie over their columns.
    EXPECT_TRUE(header->sectionViewportPosition(4) <= ram->x() &&
                ram->geometry().right() < header->sectionViewportPosition(4) + header->sectionSize(4));
}

} // namespace
} // namespace pv
