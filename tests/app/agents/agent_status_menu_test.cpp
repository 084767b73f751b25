// The tray's count, glyph and panel over a real live model fed through its own intake (crafted snapshots,
// crafted hook signals, the model's clock moved by the test): one recount per burst of announcements, the
// glyph's colours where its marks are at both pixel ratios, and the panel as a person reads it.

#include "../live/live_model_services.hpp"
#include "agent_signal_fixture.hpp"
#include "diagnosis_services.hpp"
#include "fake_notification_server.hpp"
#include "fake_update_framework.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"
#include "private_bus.hpp"
#include "temp_folder.hpp"

#include "agents/agent_menu_status.hpp"
#include "agents/agent_status_glyph.hpp"
#include "agents/agent_status_menu.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "desktop/xdg_autostart.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "lifecycle/app_updates.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "lifecycle/vorix_launch_at_login.hpp"
#include "stores/user_defaults.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QPainter>
#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

namespace pv {
namespace {

using test::Proc;
using test::SignalSpec;

constexpr std::uint64_t MiB = 1ULL << 20;

// The executable and the working directory both come from the name: "claude" gives
// /usr/local/bin/claude and /home/me/claude-repo, and the last part of that directory is the
// workspace the rows are expected to show.
Proc agent(std::int32_t pid, std::string name, std::uint64_t memory) {
    return Proc{.pid = pid, .name = name, .executable = "/usr/local/bin/" + name,
                .directory = "/home/me/" + name + "-repo", .cpu = 3.5, .memory = memory, .terminal = true};
}

// Stands in for a real recording: the using-declaration makes the base's setRecording callable
// from the tests, so they can switch the recording state on and off without running a diagnosis.
class RecordingDiagnosis : public DiagnosisViewModel {
public:
    explicit RecordingDiagnosis(const std::filesystem::path& folder)
        : DiagnosisViewModel(test::diagnosisServices(folder)) {}
    using DiagnosisViewModel::setRecording;
};

// Shared state of the tests. A test feeds the model through publish() and hook(), or sessions()
// for both, then builds a panel or a status over it. Member order matters: scripted comes before
// diagnosis, which reads its folder, and framework before updates, which takes it. The model stays
// null until SetUp.
class AgentStatus : public test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        // One fixed instant dates the snapshots and the signals alike, so no session ages between
        // two steps of a test.
        scripted.now = Date::fromUnix(1'800'000'000);
        auto s = scripted.services();
        // Every agent is found running by the presence check.
        s.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
        model = std::make_unique<test::TestLiveModel>(std::move(s));
        // Showing the panel starts the model: paused, its loop publishes nothing over the crafted passes.
        model->setPaused(true);
    }
    // One crafted pass. The list is the whole machine at that moment: a process left out of it is
    // gone, which is how a test ends a session.
    void publish(const std::vector<Proc>& procs) {
        model->publishSnapshot(test::snapshotAt(scripted.now, procs));
        model->retainAgentState();
    }
    // Sends one hook event in the name of p, matched by its process identity and dated at the
    // scripted clock. The optional task is what a working row later shows as its detail line.
    void hook(const Proc& p, std::string event, std::optional<std::string> task = std::nullopt) {
        model->recordAgentSignal(
            SignalSpec{.process = p.id(), .provider = "Claude", .event = std::move(event), .observedAt = scripted.now,
                       .taskLabel = std::move(task)}
                .build());
    }
    // `working` agents at work, `waiting` asking for input, `failed` failed: one process each.
    std::vector<Proc> sessions(int working, int waiting, int failed) {
        std::vector<Proc> procs;
        std::vector<std::string> events;
        // The index decides both identity and state. With sessions(2, 1, 0), pids 1000 and 1001
        // get PreToolUse and pid 1002 gets PermissionRequest. Pids start at 1000 on each call, so
        // a second call in the same test names the same first pids again, possibly with other
        // events.
        for (int i = 0; i < working + waiting + failed; ++i) {
            procs.push_back(agent(1000 + i, "claude", static_cast<std::uint64_t>(500 - i) * MiB));
            events.push_back(i < working ? "PreToolUse" : i < working + waiting ? "PermissionRequest" : "StopFailure");
        }
        // The processes are published before their signals, so that each hook names a process the
        // model has already been given.
        publish(procs);
        for (std::size_t i = 0; i < procs.size(); ++i) hook(procs[i], events[i]);
        return procs;
    }
    // Builds the panel after the test has fed the model, so its first texts already hold those
    // counts. It takes the fixture's objects by reference and must be destroyed before them, as a
    // local of the test is. The turn of the event loop lets the layout settle before positions and
    // sizes are read.
    std::unique_ptr<AgentStatusMenu> panel() {
        auto made = std::make_unique<AgentStatusMenu>(*model, *diagnosis, updates, login, model->defaults());
        made->show();
        processEvents();
        return made;
    }
    // The widget as drawn over the panel's black.
    static QImage onFog(QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32);
        image.fill(PulseTheme::fog.toQColor());
        // DrawChildren without DrawWindowBackground: where the widget paints nothing, the fog
        // filled in beforehand stays visible. The image has the widget's logical size, so pixel
        // coordinates equal widget coordinates.
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Renders the whole widget anew for each pixel; a test reading several pixels keeps one
    // onFog() image instead.
    static QColor pixel(QWidget* widget, int x, int y) { return onFog(widget).pixelColor(x, y); }

    test::ScriptedServices scripted;
    std::unique_ptr<test::TestLiveModel> model;
    std::unique_ptr<RecordingDiagnosis> diagnosis = std::make_unique<RecordingDiagnosis>(scripted.folder);
    // Kept beside updates so that a test can reach the controller the framework holds once the
    // driver has started.
    std::shared_ptr<test::FakeUpdateFramework> framework = std::make_shared<test::FakeUpdateFramework>();
    AppUpdates updates{framework};
    bool loginOn = false;
    // Launch at login reduced to one flag. The second callable sets it and returns the assigned
    // true; the third clears it and negates the assigned false, so it reports true as well.
    VorixLaunchAtLogin login{VorixLaunchAtLogin::Service{
        [this] { return loginOn ? VorixLaunchAtLogin::Status::enabled : VorixLaunchAtLogin::Status::notRegistered; },
        [this] { return loginOn = true; }, [this] { return !(loginOn = false); }, [] { return true; }}};
};

// --- The count behind the icon ---

TEST_F(AgentStatus, ABurstOfAnnouncementsBringsOneRecountOfTheFinalCounts) {
    const auto procs = sessions(1, 0, 0);
    // The first count is made during construction, before any turn of the event loop: recounts()
    // is 1 at once. The spy is attached afterwards and so sees none of it.
    AgentMenuStatus status(*model);
    QSignalSpy changed(&status, &AgentMenuStatus::changed);
    EXPECT_EQ(status.summary(), (AgentMenuSummary{1, 0, 0, 1}));
    EXPECT_EQ(status.recounts(), 1);
    EXPECT_TRUE(status.throttle()->isSingleShot());
    EXPECT_EQ(status.throttle()->interval(), 100);

    // A burst within one turn of the event loop: the timer is armed once and nothing is counted yet.
    hook(procs[0], "StopFailure");
    // Each pass replaces the one before, so of the five new pids 2000 to 2004 only 2004 is left,
    // beside the first session.
    for (int i = 0; i < 5; ++i) publish({procs[0], agent(2000 + i, "claude", 10 * MiB)});
    hook(procs[0], "PermissionRequest");
    // The event loop has not run since the burst began, so the armed timer cannot have fired and
    // the old count must still stand.
    EXPECT_TRUE(status.throttle()->isActive());
    EXPECT_EQ(status.recounts(), 1);
    ASSERT_TRUE(waitFor([&] { return status.recounts() == 2; }));
    processEvents();
    EXPECT_EQ(status.recounts(), 2);
    // The first session ended on PermissionRequest and pid 2004 never sent a signal; both belong
    // to the middle group, giving 0 working, 2 others, 0 failed, 2 in total. The StopFailure in
    // between leaves no trace.
    EXPECT_EQ(status.summary(), (AgentMenuSummary{0, 2, 0, 2}));
    EXPECT_EQ(changed.size(), 1);

    // A recount that finds the same counts announces nothing.
    publish({procs[0], agent(2004, "claude", 10 * MiB)});
    // Waiting for the third recount proves that the count was really made again, so the unchanged
    // number of signals means equal summaries were held back and not that nothing ran.
    ASSERT_TRUE(waitFor([&] { return status.recounts() == 3; }));
    EXPECT_EQ(changed.size(), 1);
}

// --- The glyph ---

TEST_F(AgentStatus, TheGlyphHasEachColourWhereItsMarksAreAtBothRatios) {
    const QColor outline = AgentStatusGlyph::colour(AgentStatusMark::outlineColour);
    // The body is translucent: stored premultiplied, it comes back to within a step of rounding.
    const auto isBody = [](QRgb pixel) {
        const QColor body = AgentStatusGlyph::body(), shown = QColor::fromRgba(pixel);
        // Each of the four channels may be off by 2. The outline and the cells are compared
        // exactly further down.
        return std::abs(shown.red() - body.red()) <= 2 && std::abs(shown.green() - body.green()) <= 2 &&
               std::abs(shown.blue() - body.blue()) <= 2 && std::abs(shown.alpha() - body.alpha()) <= 2;
    };
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // Takes logical coordinates and reads the device pixel under them: x 7.17 is column 7 at
        // ratio 1 and column 14 at ratio 2. The same positions therefore serve both ratios.
        const auto at = [ratio](const QImage& image, double x, double y) {
            return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)).rgba();
        };
        const AgentMenuSummary summary{1, 1, 1, 3};
        const QImage image = AgentStatusGlyph::image(summary, ratio).convertToFormat(QImage::Format_ARGB32);
        // The logical size stays 33 by 18, so at ratio 2 the image holds 66 by 36 pixels and
        // carries the ratio with it.
        EXPECT_EQ(image.size(), QSize(33 * ratio, 18 * ratio));
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        // Cells of 19/3, 1 apart, from x 4: their centres in the group colours, in order.
        const double cell = 19.0 / 3;
        // The centres fall at x 7.17, 14.5 and 21.83, on the middle row. The cast takes the cell's
        // index as the group's value, so it relies on the enumerators being numbered in the order
        // the cells are drawn.
        for (int i = 0; i < 3; ++i) {
            const auto group = static_cast<AgentStatusGroup>(i);
            EXPECT_EQ(at(image, 4 + i * (cell + 1) + cell / 2, 9),
                      AgentStatusGlyph::colour(AgentStatusMark::colour(group)).rgba())
                << i;
        }
        // The outline's left edge and the terminal, in the outline colour; inside, past the marks, the dark
        // body; above the outline, nothing.
        EXPECT_EQ(at(image, 0.5, 9), outline.rgba());
        EXPECT_EQ(at(image, 31.5, 9), outline.rgba());
        // The last cell ends at 4 + 19 + 2 = 25, so x 27 lies between the marks and the right side
        // of the outline.
        EXPECT_TRUE(isBody(at(image, 27, 9)));
        // Compared with 0, which is a fully transparent pixel: the panel behind shows through
        // there.
        EXPECT_EQ(at(image, 14, 0.5), 0u);

        // No session: the outline around the body alone.
        const QImage empty = AgentStatusGlyph::image({}, ratio).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(at(empty, 0.5, 9), outline.rgba());
        // The same spot held the centre of the middle cell in the image with three groups; with no
        // session it must show the bare body.
        EXPECT_TRUE(isBody(at(empty, 14.5, 9)));
    }
}

TEST_F(AgentStatus, TheGlyphStandsOutOnALightAndOnADarkPanel) {
    // Relative luminance, as contrast ratios are measured.
    const auto luminance = [](QColor c) {
        // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light and
        // not of the stored channel values.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](QColor a, QColor b) {
        // The lighter colour goes on top, so the order of the arguments does not matter. Equal
        // colours give 1, and white against black gives 1.05 / 0.05 = 21.
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QImage glyph = AgentStatusGlyph::image({}, 1);
    // trayer's default panel, a light theme's panel, a dark one and black.
    for (const QColor panel : {QColor(0xee, 0xee, 0xec), QColor(Qt::white), QColor(0x30, 0x30, 0x30), QColor(Qt::black)}) {
        SCOPED_TRACE(panel.name().toStdString());
        QImage shown(glyph.size(), QImage::Format_ARGB32);
        shown.fill(panel);
        // The translucent body blends with the panel here, so the pixels measured below are those
        // a person would see and not the glyph's own values. The temporary painter ends with the
        // statement, before the image is read.
        QPainter(&shown).drawImage(0, 0, glyph);
        // Whatever the panel, some ring of the glyph (its outline or its body) differs from it clearly.
        const double best = std::max(contrast(shown.pixelColor(0, 9), panel), contrast(shown.pixelColor(14, 9), panel));
        EXPECT_GE(best, 3.0);
    }
}

TEST_F(AgentStatus, OneSummaryOneImageAndAnotherSummaryInBetweenDrawsAgain) {
    const AgentMenuSummary a{2, 1, 0, 3}, b{0, 0, 4, 4};
    // The counter is static and keeps running from test to test, so differences from this start
    // are compared.
    const int before = AgentStatusGlyph::draws();
    const QImage first = AgentStatusGlyph::image(a, 1);
    // An equal cache key means the same pixel data handed out again, not merely an equal picture.
    EXPECT_EQ(AgentStatusGlyph::image(a, 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(AgentStatusGlyph::draws(), before + 1);
    AgentStatusGlyph::image(b, 1);
    const QImage again = AgentStatusGlyph::image(a, 1);
    // Three draws in all: a, then b, then a once more. The image of b displaced that of a, so just
    // the latest one is kept; the redrawn a has a new key but equal pixels.
    EXPECT_EQ(AgentStatusGlyph::draws(), before + 3);
    EXPECT_NE(again.cacheKey(), first.cacheKey());
    EXPECT_EQ(again, first);
}

// --- The panel ---

TEST_F(AgentStatus, TheHeaderCountsSessionsWithItsPluralAndTheCountLineShowsZeros) {
    const struct {
        int working, waiting, failed;
        const char* workingLine;
        const char* total;
    } cases[] = {
        {0, 0, 0, "0 RECENTLY WORKING", "0 agent sessions"},
        {1, 0, 0, "1 RECENTLY WORKING", "1 agent session"},
        {2, 1, 0, "2 RECENTLY WORKING", "3 agent sessions"},
    };
    // The cases share one model: each call's pass replaces the processes of the case before. The
    // panel is new each time, so no wait for an update is needed.
    for (const auto& c : cases) {
        sessions(c.working, c.waiting, c.failed);
        auto shown = panel();
        EXPECT_EQ(shown->workingLabel()->text(), c.workingLine);
        EXPECT_EQ(shown->totalLabel()->text(), c.total);
        EXPECT_EQ(shown->countLabel(AgentStatusGroup::working)->text(), QString::number(c.working));
        EXPECT_EQ(shown->countLabel(AgentStatusGroup::attention)->text(), QString::number(c.waiting));
        // No case has a failed session, so the zero is spelled out: a group without sessions still
        // shows its digit.
        EXPECT_EQ(shown->countLabel(AgentStatusGroup::failed)->text(), "0");
        EXPECT_EQ(shown->countTitle(AgentStatusGroup::attention)->text(), "OTHER STATES");
        EXPECT_EQ(shown->badge()->text(), "LOCAL");
        EXPECT_EQ(shown->width(), 380);
    }
}

TEST_F(AgentStatus, TheBarIsDrawnInTheGroupsColoursAcrossItsWidth) {
    const QColor fog = PulseTheme::fog.toQColor();
    const struct {
        int working, failed;
        // Positions along the bar with the colour expected there. In the first case mint covers 0
        // to 257, the gap 258 to 261 and coral 262 to 347, so 250 and 270 lie on either side of
        // the gap and 260 within it.
        std::vector<std::pair<int, QColor>> pixels;
    } cases[] = {
        // 3 + 1 on 348: working 258 wide, a gap of 4, failed 86 wide.
        {3, 1,
         {{10, PulseTheme::mintInk.toQColor()}, {250, PulseTheme::mintInk.toQColor()}, {260, fog},
          {270, PulseTheme::coral.toQColor()}, {340, PulseTheme::coral.toQColor()}}},
        // All failed: one coral capsule across the bar.
        {0, 2, {{5, PulseTheme::coral.toQColor()}, {174, PulseTheme::coral.toQColor()}, {343, PulseTheme::coral.toQColor()}}},
    };
    for (const auto& c : cases) {
        sessions(c.working, 0, c.failed);
        auto shown = panel();
        AgentStatusDistribution* bar = shown->distribution();
        // The test stops here on another width, because the sampled positions were worked out for
        // 348.
        ASSERT_EQ(bar->width(), 348);
        EXPECT_EQ(bar->height(), 7);
        const QImage image = onFog(bar);
        // Row 3 is the middle of the 7 rows, where the rounded ends of the bar reach furthest out.
        for (const auto& [x, colour] : c.pixels) EXPECT_EQ(image.pixelColor(x, 3).rgb(), colour.rgb()) << x;
    }
    // No session: the dim placeholder fills the bar.
    sessions(0, 0, 0);
    auto none = panel();
    EXPECT_EQ(none->distribution()->summary().total, 0);
    const QColor placeholder = pixel(none->distribution(), 174, 3);
    // Bounds instead of an exact colour: above 40 something is drawn over the black, below 120 it
    // stays dim.
    EXPECT_GT(placeholder.lightness(), 40);
    EXPECT_LT(placeholder.lightness(), 120);
}

TEST_F(AgentStatus, SectionsComeInOrderWithEachActivityInCapitalsAndNoneIsAMessage) {
    sessions(0, 0, 0);
    auto empty = panel();
    EXPECT_TRUE(empty->emptyLabel()->isVisible());
    EXPECT_EQ(empty->emptyLabel()->text(), "No detected agent sessions");
    EXPECT_GE(empty->emptyLabel()->height(), 118);
    EXPECT_FALSE(empty->list()->isVisible());

    const Proc limited = agent(700, "claude", 400 * MiB), working = agent(701, "claude", 300 * MiB),
               failed = agent(702, "claude", 200 * MiB), quiet = agent(703, "codex", 100 * MiB);
    // The fourth process gets no hook, so its state cannot be verified. It joins the rate limited
    // one in the middle section, which is why that section counts 2 while the other two hold one
    // session each.
    publish({limited, working, failed, quiet});
    hook(limited, "RateLimit");
    hook(working, "UserPromptSubmit", "Fix the flaky checkout test");
    hook(failed, "StopFailure");
    auto shown = panel();
    EXPECT_FALSE(shown->emptyLabel()->isVisible());
    EXPECT_TRUE(shown->list()->isVisible());
    std::vector<int> tops;
    for (const AgentStatusGroup group : {AgentStatusGroup::working, AgentStatusGroup::attention, AgentStatusGroup::failed}) {
        // Checked before the position is taken, since a hidden section is not laid out and its y
        // would say nothing.
        ASSERT_TRUE(shown->section(group)->isVisible());
        tops.push_back(shown->section(group)->y());
    }
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(shown->sectionTitle(AgentStatusGroup::attention)->text(), "WAITING, IDLE OR UNVERIFIED");
    EXPECT_EQ(shown->sectionCount(AgentStatusGroup::attention)->text(), "2");

    const auto others = shown->rows(AgentStatusGroup::attention);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0]->id(), limited.id());
    EXPECT_EQ(others[0]->activityText(), "RATE LIMITED");
    EXPECT_EQ(others[0]->workspace(), "claude-repo");
    // The uninstrumented Codex terminal: no workspace, its evidence dimmed, spoken as one element.
    EXPECT_EQ(others[1]->name(), "Codex");
    EXPECT_EQ(others[1]->activityText(), "STATUS UNAVAILABLE");
    EXPECT_EQ(others[1]->workspace(), "codex-repo");
    EXPECT_TRUE(others[1]->detailDimmed());
    // The start and the end of the spoken text are fixed here; the evidence between them is left
    // open. The activity is spoken in ordinary case although the row shows it in capitals.
    EXPECT_TRUE(others[1]->accessibleName().startsWith("Codex, Status unavailable, "))
        << others[1]->accessibleName().toStdString();
    EXPECT_TRUE(others[1]->accessibleName().endsWith(", workspace codex-repo, latest request unavailable"))
        << others[1]->accessibleName().toStdString();

    const auto busy = shown->rows(AgentStatusGroup::working);
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_FALSE(busy[0]->detailDimmed());
    // The lines depend on the width they are asked for; at the row's own width this task fits on
    // one.
    EXPECT_EQ(busy[0]->detailLines(busy[0]->width()), QStringList{"Fix the flaky checkout test"});
    // The stripe at the row's leading edge is drawn in the group's colour.
    EXPECT_EQ(pixel(others[0], AgentStatusRow::inset + 1, others[0]->height() / 2).rgb(),
              PulseTheme::amber.toQColor().rgb());
    EXPECT_EQ(pixel(busy[0], AgentStatusRow::inset + 1, busy[0]->height() / 2).rgb(),
              PulseTheme::mintInk.toQColor().rgb());

    // The session that failed goes; its section with it, and the row of another stays the same widget.
    AgentStatusRow* kept = others[0];
    publish({limited, working, quiet});
    // A panel already shown follows the model in a later turn of the event loop, so the change has
    // to be waited for.
    ASSERT_TRUE(waitFor([&] { return !shown->section(AgentStatusGroup::failed)->isVisible(); }));
    EXPECT_EQ(shown->rows(AgentStatusGroup::attention).front(), kept);
}

TEST_F(AgentStatus, ALongListStopsAt390AndScrollsWhileTheRestStays) {
    sessions(4, 4, 4);
    auto shown = panel();
    EXPECT_EQ(shown->list()->height(), 390);
    // A scroll range above 0 shows that the twelve rows need more than the 390 available, so the
    // height is the limit and not a coincidence.
    EXPECT_GT(shown->list()->verticalScrollBar()->maximum(), 0);
    const int height = shown->height();
    // Taken in the panel's coordinates, so a shift of any container between the two would show.
    const int footer = shown->socketsLine()->mapTo(shown.get(), QPoint()).y();
    // Twelve more sessions change nothing outside the list but the header's digits.
    sessions(10, 8, 6);
    // Makes the panel take in the 24 sessions at once, without waiting for its own update.
    shown->evaluate();
    processEvents();
    EXPECT_EQ(shown->height(), height);
    EXPECT_EQ(shown->socketsLine()->mapTo(shown.get(), QPoint()).y(), footer);
    // Proves that the new sessions did arrive; without it, an unchanged height could mean that the
    // panel never updated.
    EXPECT_EQ(shown->rows(AgentStatusGroup::working).size(), 10u);
}

TEST_F(AgentStatus, TheFooterSaysWhatIsKnownAndWhatIsNotYet) {
    auto shown = panel();
    // Before the first snapshot.
    EXPECT_EQ(shown->memoryLine()->text(), "RAM estimate \u2014 \u00b7 Pressure Measuring");
    EXPECT_EQ(shown->socketsLine()->text(), "0 open sockets \u00b7 0 detected agent sessions");
    EXPECT_EQ(shown->diagnosisLine()->text(), "No diagnosis recorded yet");
    EXPECT_EQ(shown->diagnosisLine()->accessibleName(), "Diagnosis status: No diagnosis recorded yet");

    // A pass without a socket scan, one agent session: the count reads in the singular.
    sessions(1, 0, 0);
    // The line shown before begins with "0 open sockets", so its first word tells when the new
    // pass has reached the panel.
    ASSERT_TRUE(waitFor([&] { return shown->socketsLine()->text().startsWith("Sockets"); }));
    EXPECT_EQ(shown->socketsLine()->text(), "Sockets awaiting refresh \u00b7 1 detected agent session");
    EXPECT_EQ(shown->memoryLine()->text(), "RAM estimate \u2014 \u00b7 Pressure Normal");

    // A pass that scanned the sockets.
    Proc server = agent(900, "claude", 100 * MiB);
    // One TCP and one UDP port, the first on loopback and the second on the wildcard address: both
    // are counted, hence the 2 below.
    server.ports = {ListeningPort{8080, "TCP", "127.0.0.1", true}, ListeningPort{5353, "UDP", "0.0.0.0", false}};
    // Built by hand because publish() offers no way to choose the pressure level or the other
    // arguments.
    model->publishSnapshot(LiveSnapshot(scripted.now, test::build({server}), SystemSample{},
                                        MemoryPressureLevel::warning, std::nullopt, 0, scripted.now, 0.05, std::nullopt));
    ASSERT_TRUE(waitFor([&] { return shown->socketsLine()->text().contains("open sockets"); }));
    // Pid 900 takes the place of pid 1000 from the pass before, so there is still one agent and
    // the singular stays.
    ASSERT_EQ(model->agentCount(), 1);
    EXPECT_EQ(shown->socketsLine()->text(), QStringLiteral("2 open sockets \u00b7 1 detected agent session"));
    EXPECT_EQ(shown->memoryLine()->text(), "RAM estimate \u2014 \u00b7 Pressure Warning");

    // While a diagnosis records, its recording line.
    diagnosis->setRecording(true);
    // Compared with the text the view model gives at that moment; just the beginning of the
    // recording line is fixed, by the check that follows.
    ASSERT_TRUE(waitFor([&] { return shown->diagnosisLine()->text() == diagnosis->menuStatus(); }));
    EXPECT_TRUE(shown->diagnosisLine()->text().startsWith("Recording diagnosis \u00b7 "));
    EXPECT_EQ(shown->diagnosisLine()->accessibleName(), "Diagnosis status: " + diagnosis->menuStatus());
    diagnosis->setRecording(false);
}

TEST_F(AgentStatus, TheControlsMenuPausesAndEnablesTheUpdateCheckOnlyWhenTheDriverMay) {
    auto shown = panel();
    EXPECT_EQ(shown->controlsButton()->accessibleName(), "More PulseVorix controls");
    QMenu* menu = shown->controlsMenu();
    // The menu flattened into texts: a separator becomes "-", and a toggle, whose action carries a
    // widget, is read from the check box inside that widget. Comparing the whole list checks the
    // order along with the wording.
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) items << "-";
        else if (auto* widget = qobject_cast<QWidgetAction*>(action)) items << widget->defaultWidget()->findChild<QCheckBox*>()->text();
        else items << action->text();
    }
    EXPECT_EQ(items, (QStringList{"Resume monitoring", "Check for Updates\u2026", "Performance Alerts\u2026", "-",
                                  "Launch at Login", "Notify When Diagnosis Finishes", "-", "Quit PulseVorix"}));
    // Dark like every menu of the program.
    EXPECT_LT(menu->palette().color(QPalette::Window).lightness(), 60);

    // The fixture's model is paused.
    EXPECT_EQ(shown->pauseAction()->text(), "Resume monitoring");
    shown->pauseAction()->trigger();
    EXPECT_FALSE(model->paused());
    processEvents();
    EXPECT_EQ(shown->pauseAction()->text(), "Pause monitoring");
    // Pausing again is part of the check and also keeps the sampling loop from publishing during
    // the rest of the test.
    shown->pauseAction()->trigger();
    EXPECT_TRUE(model->paused());
    processEvents();
    EXPECT_EQ(shown->pauseAction()->text(), "Resume monitoring");

    // The framework could check, but the driver has not started: disabled.
    emit menu->aboutToShow();
    EXPECT_FALSE(shown->updatesAction()->isEnabled());
    // Starting the driver is what gives the framework its controller, which the checks below reach
    // into.
    updates.start(*model, *diagnosis);
    processEvents();
    emit menu->aboutToShow();
    ASSERT_NE(framework->controller, nullptr);
    EXPECT_TRUE(shown->updatesAction()->isEnabled());
    shown->updatesAction()->trigger();
    EXPECT_EQ(framework->controller->userChecks, 1);
    // Busy (a recording) or unable to check: disabled again.
    diagnosis->setRecording(true);
    emit menu->aboutToShow();
    EXPECT_FALSE(shown->updatesAction()->isEnabled());
    // The recording ends before the framework reports that it cannot check, so the second refusal
    // has that report as its one cause.
    diagnosis->setRecording(false);
    framework->controller->observer(false);
    emit menu->aboutToShow();
    EXPECT_FALSE(shown->updatesAction()->isEnabled());
}

TEST_F(AgentStatus, EachToggleOfTheShownControlsMenuIsWholeAndAClickOrTheKeyboardTurnsItOnAndOff) {
    // An installed program whose autostart entry lives in a folder of the test's own.
    const test::TempFolder temp{"pv-menu-toggles"};
    const QDir root(QString::fromStdString(temp.path().string()));
    ASSERT_TRUE(root.mkpath(QStringLiteral("prefix/bin")) && root.mkpath(QStringLiteral("prefix/share/applications")));
    const QString executable = root.filePath(QStringLiteral("prefix/bin/pulsevorix"));
    QFile program(executable), desktop(root.filePath(QStringLiteral("prefix/share/applications/com.brightfold.pulsevorix.desktop")));
    // Opening for writing creates the files. The program stays empty, since it is needed as a path
    // and is not run.
    ASSERT_TRUE(program.open(QIODevice::WriteOnly) && desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=PulseVorix\nExec=pulsevorix\n");
    // Closed so that the text is on disk before the entry is looked up and read.
    desktop.close();
    // The entry is looked up from the executable's path, which is why bin and share/applications
    // sit under one prefix. The autostart file goes below the test's config folder, away from the
    // user's own.
    const XdgAutostart entry(root.filePath(QStringLiteral("config")), executable, XdgAutostart::installedEntryFor(executable));
    VorixLaunchAtLogin autostart(VorixLaunchAtLogin::Service::autostart(entry));

    // A notification server that offers actions, on a bus of the test's own.
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    // Client and server have separate named connections, so their messages really cross the bus.
    auto client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("pv-menu-client"));
    auto server = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("pv-menu-server"));
    test::FakeNotificationServer notices(server, {QStringLiteral("body"), QStringLiteral("actions")}, 0);
    ASSERT_TRUE(notices.serving());
    // The environment is handed out by reference and shared beyond this test, so a copy is kept to
    // put back at the end.
    const auto saved = VorixCompletionNotices::environment();
    VorixCompletionNotices::environment() = {[] { return true; },
                                             std::make_shared<FreedesktopNotifier>(lifecycle_texts::appName, client)};
    const std::shared_ptr<UserDefaults> defaults = model->defaults();
    ASSERT_NE(defaults, nullptr);

    // Takes the autostart made above in place of the fixture's flag, and the same defaults object
    // that the test reads back.
    AgentStatusMenu shown(*model, *diagnosis, updates, autostart, defaults);
    shown.show();
    processEvents();
    QMenu* menu = shown.controlsMenu();
    // popup() returns at once, where exec() would hold the test until the menu closed.
    menu->popup(shown.controlsButton()->mapToGlobal(QPoint(0, shown.controlsButton()->height())));
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    processEvents();

    // A key that was never written counts as off.
    const auto noticesOn = [&] { return defaults->boolean(VorixCompletionNotices::defaultsKey).value_or(false); };
    // Each toggle is paired with its effect outside the menu, a file on disk or a stored default,
    // so a switch that merely looks turned on does not pass.
    const struct {
        QString title;
        std::function<bool()> on;
    } toggles[] = {
        {QStringLiteral("Launch at Login"), [&] { return QFileInfo::exists(entry.entryPath()); }},
        {QStringLiteral("Notify When Diagnosis Finishes"), noticesOn},
    };
    for (const auto& t : toggles) {
        QWidget* item = nullptr;
        for (QAction* action : menu->actions())
            if (auto* widget = qobject_cast<QWidgetAction*>(action);
                widget && widget->defaultWidget()->findChild<QCheckBox*>()->text() == t.title)
                item = widget->defaultWidget();
        ASSERT_NE(item, nullptr) << t.title.toStdString();
        auto* box = item->findChild<QCheckBox*>();
        EXPECT_TRUE(item->isVisible()) << t.title.toStdString();
        // No less than the size hint, for the row and for its box, means that neither is cut off;
        // the check after these keeps the row inside the menu.
        EXPECT_GE(item->height(), item->sizeHint().height()) << t.title.toStdString();
        EXPECT_GE(box->height(), box->sizeHint().height()) << t.title.toStdString();
        EXPECT_TRUE(menu->rect().contains(item->geometry())) << t.title.toStdString();
        EXPECT_FALSE(t.on()) << t.title.toStdString();
        // Both begin off, so the first click turns on and the second off. The wait needs effect
        // and box to agree, as the effect may come in a later turn. Ending off is also where the
        // keyboard part starts.
        for (const bool wanted : {true, false}) {
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            EXPECT_TRUE(waitFor([&] { return t.on() == wanted && box->isChecked() == wanted; }))
                << t.title.toStdString() << (wanted ? " on" : " off");
        }
    }

    // The keyboard: Down reaches each toggle as the current item, its switch focused (so its ring shows);
    // Space turns it on and Return off, the menu staying open; Down goes on to the next item.
    const auto down = [&] {
        // Once a toggle is reached, its box holds the focus and not the menu, so the key goes to
        // whichever widget has it, as a real key press would.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : menu, Qt::Key_Down);
        processEvents();
    };
    // Starts on the item before the toggles, so that the first Down passes the separator and lands
    // on the first of them. The loop relies on the table following the menu's order.
    menu->setActiveAction(shown.settingsAction());
    for (const auto& t : toggles) {
        down();
        auto* current = qobject_cast<QWidgetAction*>(menu->activeAction());
        ASSERT_NE(current, nullptr) << t.title.toStdString();
        auto* box = current->defaultWidget()->findChild<QCheckBox*>();
        EXPECT_EQ(box->text(), t.title);
        EXPECT_TRUE(box->hasFocus()) << t.title.toStdString();
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_TRUE(waitFor([&] { return t.on() && box->isChecked(); })) << t.title.toStdString() << " Space";
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !t.on() && !box->isChecked(); })) << t.title.toStdString() << " Return";
        EXPECT_TRUE(menu->isVisible());
    }
    down();
    // From the last toggle, Down skips the separator to Quit, and the focus returns from the box
    // to the menu itself.
    EXPECT_EQ(menu->activeAction(), shown.quitAction());
    EXPECT_TRUE(menu->hasFocus());
    menu->hide();
    // Put back before the client connection is dropped, so the shared environment no longer holds
    // a notifier that speaks over it.
    VorixCompletionNotices::environment() = saved;
    QDBusConnection::disconnectFromBus(QStringLiteral("pv-menu-client"));
}

} // namespace
} // namespace pv
