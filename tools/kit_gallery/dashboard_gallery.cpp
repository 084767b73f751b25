/*
 * Builds one tall, unparented panel that shows dashboard widgets, an app shell and presentation
 * sections under a single palette. The helpers supply fixed data and drawn pictures, so each call
 * shows the same content and no live readings are needed. dashboardGallery stacks the sections in
 * one column and applies the theme last, once the whole tree exists. The phone picture is themed
 * and grabbed on its own before that, because a later theme pass cannot change a finished image.
 */
#include "dashboard_gallery.hpp"

#include "dashboard/tw_app_shell.hpp"
#include "dashboard/tw_area_chart.hpp"
#include "dashboard/tw_page_header.hpp"
#include "dashboard/tw_sparkline.hpp"
#include "dashboard/tw_stat_card.hpp"
#include "dashboard/tw_uptime_strip.hpp"
#include "gallery/tw_caption.hpp"
#include "gallery/tw_device.hpp"
#include "gallery/tw_sections.hpp"
#include "gallery/tw_statement_rows.hpp"
#include "kit/tw_button.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_theme.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

using namespace tw;

using Day = TWUptimeStrip::Day;

// Thirty days, up except for 6, 18 and 26 (degraded) and 17 (down), counted from zero, so two
// different bad states stand side by side. The percentages beside these strips are plain text from
// the callers, not worked out from this list, so changing a day leaves them as they are.
std::vector<Day> uptimeDays() {
    std::vector<Day> days(30, Day::up);
    days[6] = Day::degraded;
    days[17] = Day::down;
    days[18] = Day::degraded;
    days[26] = Day::degraded;
    return days;
}

// Adds a faster, smaller cosine to a sine, so values stay within 1.4 swings of the base. For
// example, wave(24, 40, 8, 0) starts at 40 + 0 + 3.2 = 43.2 and stays between 28.8 and 51.2. The
// phase shifts the sine alone.
std::vector<double> wave(int count, double base, double swing, double phase) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(base + swing * std::sin(i * 0.55 + phase) + swing * 0.4 * std::cos(i * 1.3));
    return values;
}

// Builds new cards on each call, since a widget can sit in only one parent and the gallery shows
// the set twice. The cards shed their optional parts in turn: first the note, then the series,
// then the change.
QWidget* statCards() {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(14);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(new TWStatCard("Processor", "38%", TWDelta("4.2%", TWDelta::Direction::down, true), wave(24, 40, 8, 0),
                                   QString("Across 8 cores")), 0, 0, Qt::AlignTop);
    grid->addWidget(new TWStatCard("Memory in use", "11.4 GiB", TWDelta("1.1 GiB", TWDelta::Direction::up, false), wave(24, 60, 6, 1.2)), 0, 1, Qt::AlignTop);
    grid->addWidget(new TWStatCard("Open ports", "14", TWDelta("0", TWDelta::Direction::flat)), 1, 0, Qt::AlignTop);
    grid->addWidget(new TWStatCard("Requests served this week", "1,284,339,027"), 1, 1, Qt::AlignTop);
    return row;
}

// The widget lives on the stack and is never shown. It owns what its layout takes in, so all of it
// goes when the function returns and only the image survives.
QImage phoneScreen(const TWPalette& palette) {
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    column->setContentsMargins(16, 48, 16, 16);
    column->setSpacing(12);
    auto* eyebrow = new TWEyebrow("Right now");
    column->addWidget(eyebrow);
    column->addWidget(new TWStatCard("Processor", "38%", TWDelta("4.2%", TWDelta::Direction::down, true), wave(20, 40, 8, 0)));
    column->addWidget(new TWStatCard("Memory", "11.4 GiB", std::nullopt, wave(20, 60, 6, 1.2)));
    column->addWidget(new TWUptimeStrip("Sampler", uptimeDays(), QString("99.2%")));
    column->addStretch(1);
    // The theme and the size come before the grab, which paints the widget as it stands at that
    // moment. The size also fixes the ratio that the hero and the showcase are given as 320.0 /
    // 660, so change them together.
    twTheme(&screen, palette);
    screen.resize(320, 660);
    return screen.grab().toImage();
}

QImage photograph() {
    QImage image(1200, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(250, 196, 140));
    sky.setColorAt(0.55, QColor(233, 138, 95));
    sky.setColorAt(1, QColor(120, 70, 60));
    // A new QImage starts with undefined pixels. This fill covers the whole rectangle, so none of
    // them show through.
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 200));
    p.drawEllipse(QPointF(860, 250), 70, 70);
    const QColor hills[] = {QColor(150, 86, 70), QColor(104, 58, 52), QColor(64, 38, 36)};
    // Each hill is painted over the one before it. The ridges centre on y = 330, 410 and 490 and
    // swing 40 either way, so the lowest point, 530, stays above the bottom edge at 600. Each path
    // starts and ends on that edge, so the fill covers everything below its ridge.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge;
        ridge.moveTo(0, 600);
        for (int x = 0; x <= 1200; x += 40)
            ridge.lineTo(x, 330 + layer * 80 + 40 * std::sin(x / (140.0 + layer * 50) + layer));
        ridge.lineTo(1200, 600);
        p.setBrush(hills[layer]);
        p.drawPath(ridge);
    }
    return image;
}

QWidget* caption(const QString& text) {
    auto* label = new TWEyebrow(text);
    return label;
}

} // namespace

QWidget* dashboardGallery(const QString& name, const TWPalette& palette) {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* widgets = new QWidget;
    auto* inner = new QVBoxLayout(widgets);
    inner->setContentsMargins(24, 22, 24, 22);
    inner->setSpacing(14);
    inner->addWidget(caption(name + " \u00b7 stat cards, sparkline, uptime strip, area chart"));
    inner->addWidget(statCards());
    inner->addWidget(new TWUptimeStrip("API", uptimeDays(), QString("99.9%")));
    inner->addWidget(new TWUptimeStrip("Sampler, no summary", std::vector<Day>(90, Day::up)));
    inner->addWidget(new TWSparkline(wave(40, 10, 4, 0.3), std::nullopt, 36));
    QStringList hours;
    // Thirteen labels, 8:00 to 20:00, one for each value in the series below. Change the counts
    // together.
    for (int h = 0; h < 13; ++h) hours << QString("%1:00").arg(8 + h);
    inner->addWidget(new TWAreaChart({TWChartSeries("CPU", wave(13, 1400, 500, 0)), TWChartSeries("Memory", wave(13, 900, 300, 2)),
                                      TWChartSeries("Disk", wave(13, 300, 150, 4), palette.warning)},
                                     hours, 200));
    column->addWidget(widgets);

    // The app shell with a page in its detail column.
    auto selection = std::make_shared<std::optional<QString>>(QString("Processes"));
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(14);
    contentColumn->addWidget(statCards());
    for (int i = 0; i < 3; ++i) contentColumn->addWidget(new TWUptimeStrip(QString("Worker %1").arg(i + 1), uptimeDays(), QString("99.%1%").arg(7 - i)));
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    actionRow->addWidget(new TWButton("Export", TWButton::Kind::outline));
    actionRow->addWidget(new TWButton("Refresh", TWButton::Kind::solid));
    auto* page = new TWPage("Processes", QString("Everything running on this computer, heaviest first."), actions, content);
    // The two functions read and write one selection through a shared pointer, so it lives as long
    // as either function does; a reference to a local would dangle once the panel is returned. The
    // setter stores the id and does nothing else, so the page passed here is not swapped for
    // another.
    auto* shell = new TWAppShell(
        "Orbit", std::nullopt,
        {TWNavSection("Monitor", {TWNavItem("Overview", std::nullopt, QString("waveform.path.ecg")),
                                  TWNavItem("Processes", std::nullopt, QString("list.bullet.indent"), 214),
                                  TWNavItem("Ports", std::nullopt, QString("network"), 0),
                                  TWNavItem("Memory", std::nullopt, QString("memorychip"))}),
         TWNavSection("Investigate", {TWNavItem("Fans & heat", std::nullopt, QString("fan")),
                                      TWNavItem("Terminal startup", std::nullopt, QString("terminal"), -3)}),
         TWNavSection(std::nullopt, {TWNavItem("Settings", QString("settings"))})},
        {[selection] { return *selection; }, [selection](const std::optional<QString>& id) { *selection = id; }},
        TWShellUser{"Mira Okafor", QString("mira@orbit.example")}, page);
    shell->setFixedHeight(560);
    column->addWidget(shell);

    // One grab serves both the hero and the showcase. Their ratio, about 0.485, is written with
    // 320.0 because whole-number division would give 0.
    const QImage screen = phoneScreen(palette);
    auto* heroActions = new QWidget;
    auto* heroRow = new QHBoxLayout(heroActions);
    heroRow->setContentsMargins(0, 0, 0, 0);
    heroRow->setSpacing(14);
    heroRow->addWidget(new TWButton("Download", TWButton::Kind::brand));
    heroRow->addWidget(new TWButton("Read the guide", TWButton::Kind::outline));
    column->addWidget(new TWHero(QString("Orbit 2"), "Know why it feels slow", QString("in one look"),
                                 QString("Orbit names the heaviest work on your computer and the evidence behind it."),
                                 QString("Free for personal use. Runs on Linux."), screen, QString("Orbit's overview"), 320.0 / 660,
                                 std::nullopt, 260, 40, heroActions));
    column->addWidget(new TWShowcase(QString("Showcase"), "Every reading", QString("explained"),
                                     QString("A dark plate lights the device from behind."), screen, std::nullopt, 320.0 / 660,
                                     QString("Live."), QString("Readings refresh every few seconds, with the evidence beside them."),
                                     QString("Screens from a development build."), 240, 420, 34));
    column->addWidget(new TWCover(QString("Field notes"), "Quiet machines", QString("run cooler"),
                                  QString("A cover band over a photograph, with a scrim under its texts."), photograph(),
                                  QString("Painted by the gallery"), 380, 38));
    column->addWidget(new TWCover(std::nullopt, "Without a photograph", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 200, 30));

    auto* rows = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(24, 40, 24, 40);
    rowsColumn->addWidget(new TWStatementRows({
        TWStatementRow("Local first", "Every reading stays on this computer.", QString("Always"), true),
        TWStatementRow("No telemetry", "Nothing is sent anywhere unless you export it yourself.", QString("Off"), false),
        TWStatementRow("Explained", "Each finding names the evidence it rests on and what it cannot show, in plain words that a "
                                    "person can check against the readings on the page beside it.",
                       QString("Beta"), true),
        TWStatementRow("Open formats", "Captures are JSON."),
    }));
    column->addWidget(rows);
    twTheme(panel, palette);
    return panel;
}
