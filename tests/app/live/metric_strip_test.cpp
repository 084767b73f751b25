// The metric strip, its top-contributor popover and the Memory page's chart, over scripted snapshots and
// scripted sampling passes.

#include "live/metrics/memory_chart_view.hpp"
#include "live/metrics/metric_strip.hpp"
#include "live/metrics/metric_tile_button.hpp"
#include "live/popovers/top_contributors_view.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "offscreen_application.hpp"
#include "scoped_locale.hpp"

#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <cmath>
#include <map>

namespace pv {
namespace {

using test::Proc;

// Reads the tile texts, colours, popover rows and chart geometry back from widgets bound to a live
// model, to prove that they follow its snapshots. Most tests push a snapshot through publish()
// into the fixture's model; a widget built earlier must pick it up, and one built later must start
// from it. The chart history test needs one point per pass, so it builds its own LiveViewModel and
// runs refresh() over a queue of scripted passes. Assertions on painting, layout or exposure hold
// only after the event loop has run, which is why those tests pump events between acting and
// checking.
const QString dash = QStringLiteral("\u2014");
// A whole minute: 1,800,000,000 is 30,000,000 times 60. The counts of minute labels below rely on
// this, so another start time may change them.
const Date t0 = Date::fromUnix(1'800'000'000);

// A pass of the scripted sampler: its date and, when present, the memory headroom it read.
struct ScriptedPass {
    Date date;
    // The share of memory still free, so the chart plots its complement: 0.75 becomes 25 % and 0.5
    // becomes 50 %. Empty means the pass took no memory reading.
    std::optional<double> headroom;
};

struct PassSampler : LiveSampler {
    // Guards passes and next, because the test appends a pass while sample() may be called from
    // another thread.
    std::mutex mutex;
    std::vector<ScriptedPass> passes;
    std::size_t next = 0;
    LiveSnapshot sample(bool) override {
        std::lock_guard lock(mutex);
        // Passes are handed out once each, in order. A refresh that samples more often than the
        // test queued makes at() throw instead of reading past the end.
        const ScriptedPass pass = passes.at(next++);
        SystemSample system;
        system.memoryHeadroomRatio = pass.headroom;
        // The snapshot carries the scripted date, not the clock's, so the test alone decides where
        // each point lands on the time axis.
        return LiveSnapshot(pass.date, {}, system, MemoryPressureLevel::normal, std::nullopt, 0,
                            LiveSnapshot::distantPast, 0.01, std::nullopt);
    }
    void resetMeasurementWindow() override {}
};

class MetricViews : public test::OffscreenApplicationTest {
protected:
    // The constructor body runs after the members are built: t0 is in force for all that the tests
    // create, but not yet while the model itself is constructed.
    MetricViews() { scripted.now = t0; }

    // An empty swap and scanned = false stand for readings that were not taken, which the tiles
    // show as dashes; a swap of 0 is a real reading.
    void publish(MemoryPressureLevel pressure, std::optional<std::uint64_t> swap, bool scanned,
                 const std::vector<Proc>& processes = {}) {
        SystemSample system;
        // Three quarters free of the 16 GiB machine leaves 4 GiB in use, the value the RAM tile is
        // expected to show.
        system.memoryHeadroomRatio = 0.75;
        system.swapUsedBytes = swap;
        // 256 shifted by 20 bits is 256 MiB. Both fields hold the same amount, and the chart's
        // text must still say 256 MiB, not their sum.
        system.memory = MemoryEvidence{.compressedBytes = 256ULL << 20, .zswapBytes = 256ULL << 20};
        live.publishSnapshot(LiveSnapshot(t0, test::build(processes), system, pressure, 256ULL << 20, 0,
                                          scanned ? t0 : LiveSnapshot::distantPast, 0.05, std::nullopt));
    }

    // Values come in strip order: RAM, pressure, swap, sockets.
    static QStringList values(const MetricStrip& strip) {
        QStringList out;
        for (const MetricTileButton* tile : strip.tiles()) out << tile->label()->value();
        return out;
    }

    test::ScopedLocale locale;
    test::ScriptedServices scripted;
    // Must stay declared after scripted, since members are initialised in declaration order and
    // this one takes its services from it.
    test::TestLiveModel live{scripted.services()};
};

TEST_F(MetricViews, BeforeTheFirstSnapshotTilesAreDashesAndDisabled) {
    MetricStrip strip(live);
    EXPECT_EQ(values(strip), (QStringList{dash, dash, dash, dash}));
    for (const MetricTileButton* tile : strip.tiles()) EXPECT_FALSE(tile->isEnabled());
    EXPECT_EQ(strip.tile(ToolbarMetric::ram)->label()->detail(), QStringLiteral("of 16 GiB"));
    // Without a reading the pressure tile has the same amber as a warning; the mint ink appears
    // only once a snapshot says normal.
    EXPECT_EQ(strip.tile(ToolbarMetric::pressure)->label()->valueColor(), PulseTheme::amber);
    EXPECT_EQ(strip.height(), 98);

    // A disabled tile opens nothing, clicked or asked.
    strip.resize(900, 98);
    strip.show();
    QTest::mouseClick(strip.tile(ToolbarMetric::ram), Qt::LeftButton);
    // This call does not pass through the button, so the strip itself has to refuse a disabled
    // tile.
    strip.showContributors(ToolbarMetric::swap);
    EXPECT_FALSE(strip.topMetric());
    EXPECT_EQ(strip.popover(), nullptr);

    MemoryChartView chart(live);
    // Before the first reading nothing says whether the kernel compresses memory at all.
    EXPECT_EQ(chart.compressedText(), QString());
    EXPECT_TRUE(chart.points().isEmpty());
    // The axes stand without a point: 0...100 every 25, and the last five minutes up to now.
    chart.resize(900, 200);
    chart.show();
    // The plot rectangle read below depends on the resize and show having been carried out.
    processEvents();
    const MemoryChartMarks marks = chart.marks();
    QStringList percents;
    for (const auto& mark : marks.percents) percents << mark.label;
    EXPECT_EQ(percents, (QStringList{"0", "25", "50", "75", "100"}));
    EXPECT_EQ(chart.xRange(), std::make_pair(t0.unixSeconds() - 300, t0.unixSeconds()));
    // Both ends of the 300 s range fall on whole minutes and both count: 0, 60, 120, 180, 240 and
    // 300 s make six labels.
    EXPECT_EQ(marks.minutes.size(), 6u);
    EXPECT_GT(marks.plot.width(), 800);
    EXPECT_GT(marks.plot.height(), 50);
}

TEST_F(MetricViews, TilesFollowEachSnapshot) {
    MetricStrip strip(live);
    publish(MemoryPressureLevel::normal, std::nullopt, false);
    // No swap reading and no socket scan: dashes beside real values.
    EXPECT_EQ(values(strip), (QStringList{"4 GiB", "Normal", dash, dash}));
    // Any snapshot enables all the tiles, including swap and sockets, which still show a dash
    // here.
    for (const MetricTileButton* tile : strip.tiles()) EXPECT_TRUE(tile->isEnabled());
    EXPECT_EQ(strip.tile(ToolbarMetric::pressure)->label()->valueColor(), PulseTheme::mintInk);
    EXPECT_EQ(strip.tile(ToolbarMetric::swap)->label()->valueColor(), PulseTheme::blue);
    EXPECT_EQ(strip.tile(ToolbarMetric::sockets)->label()->valueColor(), PulseTheme::cyan);

    // Zero is not missing: a swap of 0 gives "0 KiB", and a finished scan that found no socket
    // gives "0".
    publish(MemoryPressureLevel::warning, 0, true);
    EXPECT_EQ(values(strip), (QStringList{"4 GiB", "Warning", "0 KiB", "0"}));
    EXPECT_EQ(strip.tile(ToolbarMetric::pressure)->label()->valueColor(), PulseTheme::amber);

    const MetricTileButton* ram = strip.tile(ToolbarMetric::ram);
    EXPECT_EQ(ram->toolTip(), QStringLiteral("Show the largest observed processes behind ram in use \u00b7 estimate"));
    EXPECT_EQ(ram->accessibleDescription(), QStringLiteral("Show the largest observed processes for this metric"));
    // The accessible name joins the title, value and detail, so a screen reader gets the whole
    // tile at once.
    EXPECT_EQ(ram->accessibleName(), QStringLiteral("RAM in use \u00b7 estimate, 4 GiB, of 16 GiB"));

    MemoryChartView chart(live);
    EXPECT_EQ(chart.compressedText(), QStringLiteral("Compressed: 256 MiB"));
}

// A new reading that keeps its tile's size draws that tile again and lays nothing out; one that changes the
// size lays the tile out again.
TEST_F(MetricViews, AReadingOfTheSameWidthRedrawsOnlyItsTile) {
    MetricStrip strip(live);
    strip.resize(900, 98);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    // This first snapshot enables the tiles and replaces the dashes. It has to be drained before
    // the filters go in, or its layouts and paints would be counted too.
    publish(MemoryPressureLevel::normal, 1ULL << 20, true);
    QCoreApplication::processEvents();

    struct Seen : QObject {
        std::map<QObject*, int> layouts, paints;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::LayoutRequest) ++layouts[watched];
            if (event->type() == QEvent::Paint) ++paints[watched];
            // Returning false lets the event go on to its widget; the filter only counts.
            return false;
        }
    } seen;
    // Both levels are watched because the checks differ: layout requests are counted on the tile,
    // paints on its label.
    for (MetricTileButton* tile : strip.tiles()) {
        tile->installEventFilter(&seen);
        tile->label()->installEventFilter(&seen);
    }
    const MetricTileButton* ram = strip.tile(ToolbarMetric::ram);
    const MetricTileButton* swap = strip.tile(ToolbarMetric::swap);
    const QString before = swap->label()->value();
    const QSize size = swap->label()->sizeHint();

    // Only swap changes, from 1 MiB to 2 MiB, so a repaint of another tile would have to come from
    // the strip refreshing too much.
    publish(MemoryPressureLevel::normal, 2ULL << 20, true);
    QCoreApplication::processEvents();
    ASSERT_NE(swap->label()->value(), before);
    ASSERT_EQ(swap->label()->sizeHint(), size) << "the test needs a reading of the same width";
    // Checked with empty() before anything indexes the map, because operator[] inserts a zero
    // entry. The same insertion makes the paint count of an untouched label read 0 below.
    EXPECT_TRUE(seen.layouts.empty());
    EXPECT_GE(seen.paints[swap->label()], 1);
    EXPECT_EQ(seen.paints[ram->label()], 0);

    MetricTileButton* pressure = strip.tile(ToolbarMetric::pressure);
    const QSize normal = pressure->label()->sizeHint();
    // Swap keeps its 2 MiB, so pressure is the only tile whose size can change.
    publish(MemoryPressureLevel::unavailable, 2ULL << 20, true);
    QCoreApplication::processEvents();
    ASSERT_NE(pressure->label()->sizeHint(), normal) << "the test needs a wider reading";
    EXPECT_GE(seen.layouts[pressure], 1);
    EXPECT_EQ(seen.layouts[const_cast<MetricTileButton*>(ram)], 0);
}

TEST_F(MetricViews, OnePopoverAtATimeAndEveryWayOfClosingEmptiesTheMetric) {
    publish(MemoryPressureLevel::normal, 0, true,
            {{.pid = 5, .name = "nginx", .memory = 1 << 20, .ports = {test::tcp(80)}}});
    MetricStrip strip(live);
    strip.resize(900, 98);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));

    QTest::mouseClick(strip.tile(ToolbarMetric::ram), Qt::LeftButton);
    ASSERT_EQ(strip.topMetric(), ToolbarMetric::ram);
    // A QPointer becomes null when its widget is destroyed, which tells a deleted popover from one
    // that is merely hidden.
    QPointer<TopContributorsView> first = strip.popover();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->heading(), QStringLiteral("Largest resident processes"));

    // Only the deletion is let through: the offscreen platform would also deliver the window activation
    // that closing the first popover queues, and close the second with it.
    strip.showContributors(ToolbarMetric::sockets);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(strip.topMetric(), ToolbarMetric::sockets);
    ASSERT_NE(strip.popover(), nullptr);
    EXPECT_EQ(strip.popover()->heading(), QStringLiteral("Most open sockets"));
    EXPECT_EQ(strip.findChildren<TopContributorsView*>().size(), 1);

    // Escape, "Done" and a click outside each close it.
    QTest::keyClick(strip.popover(), Qt::Key_Escape);
    EXPECT_FALSE(strip.topMetric());
    EXPECT_EQ(strip.popover(), nullptr);
    strip.showContributors(ToolbarMetric::pressure);
    // The popover is fetched again after each opening, since the earlier view is gone once it has
    // closed.
    strip.popover()->doneButton()->click();
    EXPECT_FALSE(strip.topMetric());
    strip.showContributors(ToolbarMetric::swap);
    // Takes the place of the click outside: the metric must be cleared when the popover is hidden
    // by whatever cause, not just by its key or button.
    strip.popover()->hide();
    EXPECT_FALSE(strip.topMetric());
}

TEST_F(MetricViews, ContributorsPerMetricWithTiesByPidAndAtMostEight) {
    // The equal ones are added from the highest pid down, so insertion order cannot pass for the
    // tie rule. With the two larger ones there are twelve processes, and p26 to p29 fall beyond
    // the limit of eight.
    std::vector<Proc> processes;
    // Ten processes: pids 20..29, all the same size except two larger ones; the ties go by pid.
    for (int pid = 29; pid >= 20; --pid) processes.push_back({.pid = pid, .name = "p" + std::to_string(pid), .memory = 1 << 20});
    // The row is expected to read "Claude", which comes from the executable and not from the
    // process name "node".
    processes.push_back({.pid = 40, .name = "node", .executable = "/usr/local/bin/claude", .memory = 3ULL << 30,
                         .ports = {test::tcp(3000), test::tcp(3001)}});
    processes.push_back({.pid = 41, .name = "nginx", .directory = "/srv/site", .memory = 2ULL << 30,
                         .ports = {test::tcp(80), test::tcp(443)}});
    publish(MemoryPressureLevel::normal, 0, true, processes);

    TopContributorsView memory(ToolbarMetric::pressure, live);
    ASSERT_EQ(memory.rows().size(), 8U);
    QStringList names;
    for (const ContributorRow* row : memory.rows()) names << row->name();
    EXPECT_EQ(names, (QStringList{"Claude", "nginx", "p20", "p21", "p22", "p23", "p24", "p25"}));
    EXPECT_EQ(memory.rows()[0]->value(), QStringLiteral("3 GiB"));
    // The subtitle is the last part of the working directory, then the pid.
    EXPECT_EQ(memory.rows()[1]->subtitle(), QStringLiteral("site \u00b7 41"));
    EXPECT_EQ(memory.rows()[0]->toolTip(), QStringLiteral("Select Claude in the list"));
    EXPECT_TRUE(memory.emptyText().isEmpty());
    EXPECT_TRUE(memory.note().startsWith(QStringLiteral("Memory pressure is a whole-system signal.")));
    EXPECT_EQ(memory.width(), 380);

    // Equal port counts: the lower pid first.
    TopContributorsView sockets(ToolbarMetric::sockets, live);
    // The ten processes without ports are left out rather than listed with a zero.
    ASSERT_EQ(sockets.rows().size(), 2U);
    EXPECT_EQ(sockets.rows()[0]->name(), QStringLiteral("Claude"));
    EXPECT_EQ(sockets.rows()[0]->value(), QStringLiteral("2"));
    EXPECT_EQ(sockets.rows()[1]->name(), QStringLiteral("nginx"));

    // The open popover follows the next snapshot: no listener left.
    publish(MemoryPressureLevel::normal, 0, true, {{.pid = 7, .name = "bash", .memory = 1 << 20}});
    EXPECT_TRUE(sockets.rows().empty());
    EXPECT_EQ(sockets.emptyText(), QStringLiteral("No TCP listeners or bound UDP ports observed in the latest scan."));
    // Both views are open without a strip, so each follows the model by itself.
    EXPECT_EQ(memory.rows().size(), 1U);
}

TEST_F(MetricViews, ARowClickSelectsExactlyThatProcessAndCloses) {
    publish(MemoryPressureLevel::normal, 0, true,
            {{.pid = 10, .name = "bash", .memory = 1 << 20},
             {.pid = 11, .name = "cc1plus", .memory = 900 << 20},
             {.pid = 12, .name = "zsh", .memory = 2 << 20}});
    const ProcessIdentity bash = Proc{.pid = 10}.id();
    const ProcessIdentity zsh = Proc{.pid = 12}.id();
    // The row to be clicked is deliberately not selected here: a click that added to the selection
    // would leave three identities instead of one.
    live.setSelection({bash, zsh});
    MetricStrip strip(live);
    strip.resize(900, 98);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    strip.showContributors(ToolbarMetric::ram);
    TopContributorsView* popover = strip.popover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    EXPECT_EQ(popover->width(), 380);
    // The popover must be tall enough for its layout at the fixed width, or rows would be cut off.
    EXPECT_GE(popover->height(), popover->layout()->totalHeightForWidth(380));
    ContributorRow* first = popover->rows().at(0);
    EXPECT_EQ(first->name(), QStringLiteral("cc1plus"));
    // Anywhere on the row counts, the value at its trailing edge too.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 4, first->height() / 2));
    EXPECT_EQ(live.state().selection, (std::unordered_set<ProcessIdentity>{Proc{.pid = 11}.id()}));
    EXPECT_FALSE(strip.topMetric());
    EXPECT_EQ(strip.popover(), nullptr);
}

TEST_F(MetricViews, TheChartHasOnePointPerPassOverTheLastFiveMinutes) {
    auto sampler = std::make_shared<PassSampler>();
    auto services = scripted.services();
    services.sampler = sampler;
    LiveViewModel model(std::move(services));
    MemoryChartView chart(model);
    const auto pass = [&](ScriptedPass scripted) {
        {
            // The lock is released at the end of this block, before refresh(), so that sample()
            // can take it.
            std::lock_guard lock(sampler->mutex);
            sampler->passes.push_back(scripted);
        }
        const QFuture<void> done = model.refresh(false);
        QElapsedTimer timer;
        timer.start();
        while (!done.isFinished() && !timer.hasExpired(10000)) {
            // Pumping events instead of blocking lets anything the pass posts back to this thread
            // run; the wait ends after 10 s.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        // A fatal assertion returns from this lambda only, so the test itself carries on after a
        // failed pass.
        ASSERT_TRUE(done.isFinished());
        processEvents();
    };

    pass({t0, 0.75});
    ASSERT_EQ(chart.points().size(), 1);
    EXPECT_DOUBLE_EQ(chart.points()[0].y(), 25);
    EXPECT_DOUBLE_EQ(chart.points()[0].x(), t0.unixSeconds());
    // A single point does not squeeze the axis to nothing: the newest point is the right edge.
    EXPECT_EQ(chart.xRange(), std::make_pair(t0.unixSeconds() - 60, t0.unixSeconds()));

    // A pass without a memory reading adds no point.
    pass({t0.adding(5), std::nullopt});
    EXPECT_EQ(chart.points().size(), 1);

    for (int i = 2; i <= 70; ++i) pass({t0.adding(5.0 * i), 0.5});
    // Passes at 10...350 s: the ones more than 300 s older than the newest have fallen out.
    const QList<QPointF> points = chart.points();
    // The newest pass is at 350 s, so the cutoff is 50 s and a point exactly there stays: 50 to
    // 350 in steps of 5 gives 61 points.
    ASSERT_EQ(points.size(), 61);
    EXPECT_DOUBLE_EQ(points.front().x(), t0.adding(50).unixSeconds());
    EXPECT_DOUBLE_EQ(points.back().x(), t0.adding(350).unixSeconds());
    EXPECT_DOUBLE_EQ(points.back().y(), 50);
    EXPECT_EQ(chart.xRange(), std::make_pair(points.front().x(), points.back().x()));
    // Labels at whole minutes within the span, each the time of its minute.
    const MemoryChartMarks marks = chart.marks();
    // The span from 50 to 350 s holds the minutes at 60, 120, 180, 240 and 300 s.
    ASSERT_EQ(marks.minutes.size(), 5u);
    for (const auto& minute : marks.minutes) {
        EXPECT_DOUBLE_EQ(std::fmod(minute.value, 60), 0) << minute.label.toStdString();
        EXPECT_GE(minute.value, points.front().x());
        EXPECT_LE(minute.value, points.back().x());
        EXPECT_FALSE(minute.label.isEmpty());
    }

    // The plot draws the line where the newest point is: 50 % at the trailing edge of the plot.
    chart.resize(600, 200);
    chart.show();
    processEvents();
    QWidget* plot = chart.chartView();
    QImage image(plot->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // Drawing the children without the widget's own background keeps the black fill visible
    // wherever the chart paints nothing.
    plot->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRectF area = chart.marks().plot;
    // All remaining points are at 50 %, so the line is flat and runs through the vertical centre;
    // two pixels in from the right edge is still on it.
    const QColor line = image.pixelColor(static_cast<int>(area.right()) - 2, static_cast<int>(area.center().y()));
    EXPECT_EQ(line.rgb(), PulseTheme::action.toQColor().rgb());
    // Above the line: the plot's black, no fill.
    EXPECT_EQ(image.pixelColor(static_cast<int>(area.right()) - 2, static_cast<int>(area.top() + area.height() / 8)).rgb(),
              QColor(Qt::black).rgb());
}

} // namespace
} // namespace pv
