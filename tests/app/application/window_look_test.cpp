// One dark look for the whole program: every menu, drop-down list, message box, file dialog and scroll bar
// it opens inherits the application's palette, themed window or not, and draws on a dark surface.

#include "../live/live_model_services.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"

#include "application/pulse_vorix_app.hpp"
#include "application/quit_review.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis_services.hpp"
#include "live/live_controls_row.hpp"
#include "live/live_workloads_view.hpp"
#include "shell/dashboard_view.hpp"
#include "shell/main_window.hpp"
#include "shell/sidebar.hpp"
#include "theme/pulse_theme.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace pv {
namespace {

// The mean lightness (0 black ... 1 white) of what `widget` draws.
double lightness(QWidget* widget) {
    // RGB32 has no alpha channel, so each pixel read below is a plain opaque colour.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A grab with no pixels counts as white, so a surface that drew nothing fails the darkness
    // check instead of slipping through it, and the division below never sees zero.
    if (image.isNull() || image.width() == 0 || image.height() == 0) return 1;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightnessF();
    return sum / (double(image.width()) * image.height());
}

// Dark: text and outlines aside, the surface is near black (Qt's own light palette is near 0.9).
constexpr double darkest = 0.25;

// QApplication's palette belongs to the whole process, so each test puts back the one it found;
// otherwise the theme would leak into tests that run later.
class DarkSurfaces : public test::OffscreenApplicationTest {
protected:
    // The palette must be saved before the theme replaces it: the test also uses the saved one as
    // its light counterexample.
    void SetUp() override {
        savedPalette = QApplication::palette();
        applyApplicationTheme();
    }
    void TearDown() override { QApplication::setPalette(savedPalette); }

    // The app takes ownership of the live model, so `live` is read out before the move and is
    // valid only while the returned app exists.
    std::unique_ptr<PulseVorixApp> make() {
        auto ownLive = std::make_unique<test::TestLiveModel>(scripted.services());
        live = ownLive.get();
        return std::make_unique<PulseVorixApp>(
            std::move(ownLive), std::make_unique<DiagnosisViewModel>(test::diagnosisServices(scripted.folder)),
            PulseVorixApp::Options{.startupCheck = true,
                                   .review = [](const QString&, const std::optional<QString>&) { return false; },
                                   .loginService = {}, .trayAvailable = [] { return true; },
                                   .updateFramework = {}});
    }

    QPalette savedPalette;
    test::ScriptedServices scripted;
    test::TestLiveModel* live = nullptr;
};

TEST_F(DarkSurfaces, EveryMenuListDialogAndScrollBarThePagesOpenIsDark) {
    auto app = make();
    std::vector<test::Proc> many;
    // Pids 10 to 89 make 80 workers; the first of them, pid 10, is the one selected later for the
    // inspector.
    for (int pid = 10; pid < 90; ++pid) many.push_back({.pid = pid, .name = "worker", .cpu = 1});
    live->publishSnapshot(test::snapshotAt(Date::fromUnix(1'800'000'000), many));
    app->openMainWindow();
    processEvents();
    DashboardView* dashboard = app->mainWindow()->content()->dashboard();
    auto* page = qobject_cast<LiveWorkloadsView*>(dashboard->page());
    ASSERT_NE(page, nullptr);

    std::vector<std::pair<const char*, QWidget*>> surfaces;
    // Shows a menu with popup(), which returns at once where exec() would block, and keeps it open
    // so that it can be grabbed with the others at the end.
    const auto shownMenu = [&](const char* name, QMenu* menu) {
        emit menu->aboutToShow();
        menu->popup(app->mainWindow()->geometry().center());
        processEvents();
        surfaces.emplace_back(name, menu);
    };
    shownMenu("stop menu", page->controls()->stopButton()->menu());
    shownMenu("grouping menu", page->controls()->groupButton()->menu());
    shownMenu("application menu", app->mainWindow()->applicationMenu());

    QComboBox* symptoms = dashboard->sidebar()->symptomPicker();
    symptoms->showPopup();
    processEvents();
    // The popup's list is a widget of its own, so it is measured instead of the closed combo box.
    surfaces.emplace_back("symptom list", symptoms->view());

    live->exportSnapshot();
    processEvents();
    QFileDialog* panel = live->exportPanel();
    ASSERT_NE(panel, nullptr);
    // The panel starts in the home folder, proposing the document's name there.
    EXPECT_EQ(panel->directory().absolutePath(), QDir::homePath());
    EXPECT_EQ(panel->selectedFiles().value(0), QDir::home().filePath(QStringLiteral("pulsevorix-snapshot.json")));
    surfaces.emplace_back("export panel", panel);

    app->showAbout();
    processEvents();
    ASSERT_NE(app->aboutBox(), nullptr);
    auto* about = qobject_cast<QMessageBox*>(app->aboutBox());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().contains(QStringLiteral("Version " PULSEVORIX_VERSION))) << about->text().toStdString();
    surfaces.emplace_back("About box", about);

    // The caller owns this alert. It is never shown: grab() can render a hidden widget too.
    std::unique_ptr<QMessageBox> review(VorixQuitReview::makeAlert("PulseVorix", "A reviewed action is still running."));
    surfaces.emplace_back("quit review", review.get());

    // The inspector's scroll bar is only worth measuring once a selection has opened the pane,
    // which the assertion below confirms.
    live->setSelection({ProcessIdentity{10, 1'700'000'000'000'000}});
    processEvents();
    ASSERT_FALSE(page->inspectorPane()->isHidden());
    surfaces.emplace_back("inspector scroll bar", page->inspectorPane()->verticalScrollBar());

    // EXPECT keeps the loop going, so one run names each surface that is too light.
    for (const auto& [name, widget] : surfaces) EXPECT_LT(lightness(widget), darkest) << name;

    // The check can fail: the same menu under Qt's own palette is light.
    QApplication::setPalette(savedPalette);
    // Built after the palette is restored, so this menu takes the light colours. It shows that
    // lightness() tells the two looks apart.
    QMenu plain;
    plain.addAction(QStringLiteral("Kind"));
    plain.popup(QPoint(0, 0));
    processEvents();
    EXPECT_GT(lightness(&plain), 0.5);
    plain.hide();

    // From here on the pointers in `surfaces` may dangle, so nothing may measure them after the
    // dialogs are closed.
    panel->reject();
    about->reject();
    symptoms->hidePopup();
    // The panel and the About box delete themselves once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace pv
