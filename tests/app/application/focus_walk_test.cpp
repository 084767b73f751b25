// The keyboard's way through each window of the program, as a person takes it: Tab from stop to stop until
// the focus comes round again, and at every stop the one focus ring shows on the control that has the focus.
// A stop that shows nothing (a scroll area, a frame) is a fault either way: it should show the ring or not be
// a stop at all.

#include "../live/live_model_services.hpp"
#include "focus_ring_probe.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"

#include "alerts/load_alert_settings_view.hpp"
#include "application/pulse_vorix_app.hpp"
#include "application/quit_review.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis_services.hpp"
#include "live/review/stop_review_view.hpp"
#include "shell/dashboard_view.hpp"
#include "shell/main_window.hpp"
#include "shell/shell_texts.hpp"
#include "shell/tray_status.hpp"
#include "theme/pulse_theme.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>

#include <set>
#include <string>
#include <vector>

namespace pv {
namespace {

using test::Proc;

// What a person would call the control: its class and whatever it says.
std::string describe(const QWidget* widget) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    if (text.isEmpty()) text = widget->accessibleName();
    if (text.isEmpty()) text = widget->objectName();
    std::string parent = widget->parentWidget() ? widget->parentWidget()->metaObject()->className() : "";
    return std::string(widget->metaObject()->className()) + " \"" + text.toStdString() + "\" in " + parent;
}

// Whether Tab going from `from` to `to` goes back against reading order: up to a control above in the same
// column, or back along the same line. Going up to the top of another column (the sidebar to the page, a
// list to the detail beside it) is reading on.
bool goesBack(const QRect& from, const QRect& to) {
    const bool sameColumn = to.left() < from.right() && from.left() < to.right();
    const bool sameLine = to.top() < from.bottom() && from.top() < to.bottom();
    return (sameColumn && to.bottom() <= from.top()) || (sameLine && !sameColumn && to.right() <= from.left());
}

// Where `control` stands in `window` with every scroll area scrolled to its top: the walk scrolls as it goes,
// and stops are compared where they stand on the page, not where the page was when the walk ended.
QPoint unscrolled(const QWidget* control, const QWidget* window) {
    QPoint at;
    for (const QWidget* shown = control; shown && shown != window; shown = shown->parentWidget()) {
        const QWidget* viewport = shown->parentWidget();
        const auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (!area || area->widget() != shown) at += shown->pos();
    }
    return at;
}

// Tabs through `window` from its first stop until the focus comes back to a stop already seen; each stop
// without a whole ring is returned, described, and so is each control Tab should reach (shown, enabled,
// taking Tab, not handing its focus to another) that the walk never reached. Tab's way is a round: in
// reading order it goes back once, from the last stop to the first; every step back is returned when
// there are more.
std::vector<std::string> stopsWithoutARing(QWidget* window, std::size_t* stops = nullptr) {
    std::vector<std::string> missing;
    std::set<QWidget*> seen;
    std::vector<QWidget*> round;
    QApplication::setActiveWindow(window);
    window->activateWindow();
    QApplication::processEvents();
    QTest::keyClick(window, Qt::Key_Tab);
    QApplication::processEvents();
    for (int step = 0; step < 300; ++step) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || !seen.insert(focused).second) break;
        // A line edit shows its focus on the field that frames it.
        const bool ring = test::FocusRingProbe::of(focused).whole(8) ||
                          (qobject_cast<QLineEdit*>(focused) && focused->parentWidget() &&
                           test::FocusRingProbe::of(focused, focused->parentWidget()).whole(8));
        if (!ring) missing.push_back("no ring at " + describe(focused));
        round.push_back(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        QApplication::processEvents();
    }
    if (stops) *stops = seen.size();
    const auto place = [window](QWidget* control) { return QRect(unscrolled(control, window), control->size()); };
    std::vector<std::string> back;
    for (std::size_t i = 0; i < round.size() && round.size() > 1; ++i) {
        QWidget* from = round[i];
        QWidget* to = round[(i + 1) % round.size()];
        if (goesBack(place(from), place(to))) back.push_back("out of reading order: " + describe(to) + " after " + describe(from));
    }
    if (back.size() > 1) missing.insert(missing.end(), back.begin(), back.end());
    for (QWidget* control : window->findChildren<QWidget*>())
        if (control->isVisibleTo(window) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) &&
            control->window() == window && control->focusProxy() == nullptr && !seen.count(control))
            missing.push_back("skipped " + describe(control));
    return missing;
}

class FocusWalk : public test::OffscreenApplicationTest {
protected:
    // The program's own style, as the running program has it.
    void SetUp() override { applyApplicationTheme(); }
    std::unique_ptr<PulseVorixApp> make() {
        auto live = std::make_unique<test::TestLiveModel>(scripted.services());
        model = live.get();
        auto diagnosis = std::make_unique<DiagnosisViewModel>(test::diagnosisServices(scripted.folder));
        return std::make_unique<PulseVorixApp>(
            std::move(live), std::move(diagnosis),
            PulseVorixApp::Options{.startupCheck = true, .review = [](const QString&, const std::optional<QString>&) { return false; },
                                   .loginService = {}, .trayAvailable = [] { return true; },
                                   .home = scripted.folder.string(), .auditRoot = scripted.folder.string()});
    }
    void publish() {
        model->publishSnapshot(test::snapshotAt(
            scripted.now, {Proc{.pid = 40, .name = "zsh", .executable = "/usr/bin/zsh", .memory = 40u << 20},
                           Proc{.pid = 41, .parent = 40, .name = "node", .executable = "/usr/bin/node", .cpu = 12,
                                .memory = 300u << 20}}));
        QApplication::processEvents();
    }

    test::ScriptedServices scripted;
    test::TestLiveModel* model = nullptr;
};

TEST_F(FocusWalk, EveryStopOfTheMainWindowShowsTheRing) {
    for (const QString& page : {QStringLiteral("Processes"), QStringLiteral("Memory"), QStringLiteral("Diagnose"),
                                shell_texts::fansDestination, shell_texts::appAccessDestination,
                                shell_texts::configurationDestination}) {
        SCOPED_TRACE(page.toStdString());
        auto app = make();
        app->launch();
        publish();
        MainWindow* window = app->mainWindow();
        window->resize(1366, 736);
        window->content()->dashboard()->setDestination(page);
        QApplication::processEvents();
        std::size_t stops = 0;
        for (const auto& stop : stopsWithoutARing(window, &stops)) ADD_FAILURE() << stop;
        EXPECT_GE(stops, 12u); // the sidebar's alone
    }
}

TEST_F(FocusWalk, EveryStopOfSettingsTheStopSheetAndAnAlertShowsTheRing) {
    auto app = make();
    app->launch();
    publish();
    app->openSettings();
    QApplication::processEvents();
    for (const auto& stop : stopsWithoutARing(app->settingsWindow())) ADD_FAILURE() << "Settings: " << stop;

    model->prepare(test::build({Proc{.pid = 40, .name = "zsh"}, Proc{.pid = 41, .name = "node"},
                                Proc{.pid = 42, .name = "esbuild"}, Proc{.pid = 43, .name = "vite"},
                                Proc{.pid = 44, .name = "tsc"}, Proc{.pid = 45, .name = "jest"}}));
    StopReviewView sheet(*model, *model->state().review);
    sheet.show();
    // Its button, the target list (six targets do not fit: it scrolls), the force toggle and cancel.
    std::size_t stops = 0;
    for (const auto& stop : stopsWithoutARing(&sheet, &stops)) ADD_FAILURE() << "Stop sheet: " << stop;
    EXPECT_EQ(stops, 4u);

    QMessageBox* alert = VorixQuitReview::makeAlert(QStringLiteral("PulseVorix"), QStringLiteral("A diagnosis recording is still running."));
    alert->show();
    for (const auto& stop : stopsWithoutARing(alert, &stops)) ADD_FAILURE() << "Alert: " << stop;
    EXPECT_EQ(stops, 2u);
    delete alert;
}

TEST_F(FocusWalk, EveryStopOfTheTrayPanelShowsTheRing) {
    auto app = make();
    app->launch();
    publish();
    TrayPanel* panel = app->tray()->panel();
    panel->popUpAt(QPoint(10, 10));
    QApplication::processEvents();
    // The two buttons and the controls menu's button.
    std::size_t stops = 0;
    for (const auto& stop : stopsWithoutARing(panel, &stops)) ADD_FAILURE() << stop;
    EXPECT_EQ(stops, 3u);
}

} // namespace
} // namespace pv
