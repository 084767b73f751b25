// The terminal start-up sheet over the real zsh: consent, the running state, cancelling and closing, and the
// measured evidence as a person sees it.

#include "terminal/shell_diagnosis_view.hpp"

#include "investigations/shell_diagnoser.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "terminal/shell_diagnosis_controller.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "watched_shell_launcher.hpp"
#include "widgets/fixed_digits_label.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace pv {
namespace {

namespace fs = std::filesystem;

// Plain string joining: "plain" gives PV_FIXTURES_DIR/investigations/zsh-homes/plain. The folder's
// existence is not checked here.
std::string fixtureHome(const std::string& name) {
    return std::string(PV_FIXTURES_DIR) + "/investigations/zsh-homes/" + name;
}

// Each test gets a fresh fixture object, so the temporary folder and the launcher's record of
// shells start anew; only a test that opens several sheets has to reset the launcher itself.
class ShellDiagnosisViewTest : public test::OffscreenApplicationTest {
protected:
    // TMPDIR points at this test's own folder, which is what lets the tests end by checking that a
    // run left nothing behind in it.
    void SetUp() override {
        // A skip in SetUp leaves out the test body, but TearDown still runs; unsetting a variable
        // that was never set does no harm.
        if (!fs::exists("/bin/zsh")) GTEST_SKIP() << "zsh is installed by the set-up scripts";
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // A sheet measuring the fixture home `name` through the product's launcher, watched.
    std::unique_ptr<ShellDiagnosisView> sheet(const std::string& name) {
        // An empty name is passed on as an empty home. Through fixtureHome it would become the
        // zsh-homes folder itself, and the refusal of an empty home would not be exercised. The
        // lambda owns its copy of the path, because `name` is only a reference.
        auto diagnoser = std::make_shared<ShellDiagnoser>(
            ShellDiagnoser::Services{launcher, Clock::system(), [home = name.empty() ? std::string() : fixtureHome(name)] {
                                         return home;
                                     }});
        auto view = std::make_unique<ShellDiagnosisView>(diagnoser);
        view->show();
        // Delivers the events pending from show() before a test starts clicking or sending keys.
        QCoreApplication::processEvents();
        return view;
    }

    // Turns the event loop until `done` holds; the limit only keeps a broken test from hanging.
    static bool waitFor(const std::function<bool()>& done) { return OffscreenApplicationTest::waitFor(done, 60000); }
    // True at once when nothing is running, so call it only after the click that starts a run. It
    // is false if the run outlasts the limit, hence the ASSERT around its uses.
    static bool finished(ShellDiagnosisView& view) {
        return waitFor([&] { return !view.controller().running(); });
    }

    // Gathers the text at any depth below the row, QLabels first and digit labels after them. The
    // result is not in reading order, so the tests look texts up with contains() and not by index.
    static QStringList texts(QWidget* row) {
        QStringList out;
        for (const QLabel* label : row->findChildren<QLabel*>())
            out << label->text();
        for (const FixedDigitsLabel* digits : row->findChildren<FixedDigitsLabel*>())
            out << digits->text();
        return out;
    }

    pv::test::TempFolder tmp{"pv-sheet-tmp"};
    // Shared with the diagnoser, so a test can hook onRead before a run and inspect `shells` after
    // it.
    std::shared_ptr<test::WatchedLauncher> launcher = std::make_shared<test::WatchedLauncher>();
};

TEST_F(ShellDiagnosisViewTest, AMinimalRunDisablesTheSheetWhileItRunsAndClearsConsent) {
    auto view = sheet("plain");
    EXPECT_EQ(view->size(), QSize(650, 650));
    EXPECT_TRUE(view->isModal());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(view->consentBox()->isChecked());
    EXPECT_FALSE(view->profileButton()->isEnabled());
    EXPECT_TRUE(view->measureButton()->isEnabled());
    // isHidden() tells whether the widget itself was hidden, whatever its parents do, so the same
    // check also works once the sheet has been closed.
    EXPECT_TRUE(view->progressRow()->isHidden());
    EXPECT_TRUE(view->messageLabel()->isHidden());
    EXPECT_TRUE(view->evidence()->isHidden());
    EXPECT_EQ(view->doneButton()->text(), "Done");
    EXPECT_EQ(view->profileButton()->accessibleName(), "Profile my startup");

    view->consentBox()->click();
    EXPECT_TRUE(view->profileButton()->isEnabled());

    // Each run: everything but "Cancel probe" is disabled, and consent is spent even on a minimal run.
    for (int run = 0; run < 2; ++run) {
        // The second pass starts with evidence on show, which is what gives the check that it was
        // cleared something to prove. The consent check has its force in the first pass, where the
        // box was ticked just before.
        view->measureButton()->click();
        // The run has to be under way as soon as click() returns; otherwise finished() below would
        // succeed without waiting for anything.
        ASSERT_TRUE(view->controller().running());
        EXPECT_FALSE(view->consentBox()->isChecked());
        // The casts give the braced list a single element type; the buttons and the check box are
        // of different classes, and the loop could not deduce one.
        for (QWidget* control : {static_cast<QWidget*>(view->doneButton()), static_cast<QWidget*>(view->consentBox()),
                                 static_cast<QWidget*>(view->measureButton()),
                                 static_cast<QWidget*>(view->profileButton())})
            EXPECT_FALSE(control->isEnabled());
        EXPECT_FALSE(view->progressRow()->isHidden());
        EXPECT_TRUE(view->cancelButton()->isEnabled());
        // The previous run's evidence went at the start.
        EXPECT_TRUE(view->evidence()->isHidden());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_TRUE(view->isVisible()) << "Escape does nothing while a diagnosis runs";

        ASSERT_TRUE(finished(*view));
        EXPECT_TRUE(view->progressRow()->isHidden());
        EXPECT_TRUE(view->messageLabel()->isHidden());
        EXPECT_FALSE(view->profileButton()->isEnabled());
        ASSERT_FALSE(view->evidence()->isHidden());
        const auto rows = view->trialRows();
        // A minimal run yields a single trial. The size is asserted because rows[0] is used next.
        ASSERT_EQ(rows.size(), 1);
        const QStringList shown = texts(rows[0]);
        EXPECT_TRUE(shown.contains("Minimal shell"));
        EXPECT_TRUE(shown.contains("Startup reached diagnostic command"));
        const auto* elapsed = rows[0]->findChild<FixedDigitsLabel*>();
        ASSERT_NE(elapsed, nullptr);
        EXPECT_TRUE(elapsed->text().endsWith(" ms"));
        EXPECT_EQ(elapsed->color(), PulseTheme::mintInk);
        // The time differs on each run, so the expected name is put together from the text the row
        // shows.
        EXPECT_EQ(rows[0]->accessibleName(), "Minimal shell, Startup reached diagnostic command, " + elapsed->text());
        EXPECT_TRUE(view->functionRows().isEmpty());
    }

    // Not running: Escape is "Done" and closes the sheet.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(ShellDiagnosisViewTest, AProfiledRunListsTheSlowestFunctions) {
    auto view = sheet("slow-function");
    view->consentBox()->click();
    view->profileButton()->click();
    ASSERT_TRUE(finished(*view));

    const auto rows = view->trialRows();
    // Profiling adds a second trial: the configured shell is at index 1.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(texts(rows[1]).contains("Configured · profiler enabled"));
    const auto functions = view->functionRows();
    ASSERT_GE(functions.size(), 2);
    const QString first = functions[0]->accessibleName();
    EXPECT_TRUE(first.startsWith("pv_slow_plugin, 1 call, self time ")) << first.toStdString();
    EXPECT_TRUE(first.contains(" ms, inclusive time ")) << first.toStdString();
    const QStringList shown = texts(functions[0]);
    EXPECT_TRUE(shown.contains("pv_slow_plugin"));
    EXPECT_TRUE(shown.contains("1 call"));
    const auto digits = functions[0]->findChildren<FixedDigitsLabel*>();
    // findChildren gives siblings in the order they were added to the parent, so the indexes below
    // rely on self time coming second and inclusive time third.
    ASSERT_EQ(digits.size(), 3);
    EXPECT_EQ(digits[1]->color(), PulseTheme::mintInk) << "self time";
    EXPECT_EQ(digits[1]->width(), ShellDiagnosisView::selfColumnWidth);
    EXPECT_EQ(digits[2]->width(), ShellDiagnosisView::inclusiveColumnWidth);
    EXPECT_FALSE(view->consentBox()->isChecked());
}

TEST_F(ShellDiagnosisViewTest, AStartupThatExitsShowsItsStatusInAmberAndNoAttribution) {
    auto view = sheet("exit-3");
    view->consentBox()->click();
    view->profileButton()->click();
    ASSERT_TRUE(finished(*view));
    const auto rows = view->trialRows();
    ASSERT_EQ(rows.size(), 2);
    // This start-up ends with status 3 before the marker is complete, so the row shows the status,
    // and its time is amber where a completed trial has mint.
    EXPECT_TRUE(texts(rows[1]).contains("No complete marker · exit 3"));
    EXPECT_EQ(rows[1]->findChild<FixedDigitsLabel*>()->color(), PulseTheme::amber);
    bool unavailable = false;
    // Only labels placed directly in the evidence area are searched, which leaves out the texts
    // inside nested rows.
    for (const QLabel* label : view->evidence()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        unavailable |= label->text().startsWith("Function attribution unavailable.");
    EXPECT_TRUE(unavailable);
    EXPECT_TRUE(view->functionRows().isEmpty());
}

TEST_F(ShellDiagnosisViewTest, CancelProbeAndClosingStopTheShellAndShowNoReport) {
    for (const bool closeSheet : {false, true}) {
        // Both passes share the launcher. Without clearing, the second pass would count 4 shells
        // instead of 2, and shells[1] would be one from the first pass.
        launcher->shells.clear();
        // Atomic, so the hook may set it from another thread while the event loop polls it.
        std::atomic<bool> waiting = false;
        // Launch 1 is the second shell, the configured one. Waiting for the fixture's text means
        // the stop comes while that shell is in the middle of its start-up, not before it exists.
        launcher->onRead = [&](std::size_t launch, const std::string& output) {
            if (launch == 1 && output.find("pv-fixture-waiting") != std::string::npos) waiting = true;
        };
        auto view = sheet("waiting");
        view->consentBox()->click();
        view->profileButton()->click();
        ASSERT_TRUE(waitFor([&] { return waiting.load(); }));
        if (closeSheet)
            view->close(); // as the window manager's close button does
        else
            view->cancelButton()->click();
        ASSERT_TRUE(finished(*view));
        // Cancelling leaves the sheet open with its message; closing hides it, yet the run still
        // has to end and set the same message.
        EXPECT_EQ(view->isVisible(), !closeSheet);
        EXPECT_FALSE(view->messageLabel()->isHidden());
        EXPECT_EQ(view->messageLabel()->text(), "Probe cancelled. Startup-script side effects may remain.");
        EXPECT_FALSE(view->controller().report());
        EXPECT_TRUE(view->evidence()->isHidden());
        // The hook refers to `waiting`, a local of this pass, so it is removed before that
        // variable goes out of scope.
        launcher->onRead = nullptr;
        ASSERT_EQ(launcher->shells.size(), 2U);
        // An empty list means no process of the configured shell outlived the stop.
        EXPECT_EQ(test::leftAfterKill(launcher->shells[1]), std::vector<pid_t>{});
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
}

TEST_F(ShellDiagnosisViewTest, AFailedStartShowsTheFailureMessage) {
    // An empty home folder is refused before anything starts.
    auto view = sheet("");
    view->measureButton()->click();
    ASSERT_TRUE(finished(*view));
    EXPECT_EQ(view->messageLabel()->text(),
              "Could not start the diagnostic shell. No result is available; try the minimal baseline again.");
    EXPECT_FALSE(view->messageLabel()->isHidden());
    EXPECT_TRUE(view->evidence()->isHidden());
    // No launch was recorded, so the failure came from the refusal and not from a shell that
    // started and then failed.
    EXPECT_TRUE(launcher->shells.empty());
}

TEST_F(ShellDiagnosisViewTest, TheProductsOwnSheetMeasuresAMinimalShell) {
    // Built as the diagnose page builds it: the real launcher and the user's own home folder. Only the
    // minimal shell runs, which reads none of the user's start-up files.
    ShellDiagnosisView view;
    view.show();
    view.measureButton()->click();
    // The fixture's watched launcher takes no part here, so the outcome is judged from the sheet
    // alone.
    ASSERT_TRUE(finished(view));
    const auto rows = view.trialRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(texts(rows[0]).contains("Startup reached diagnostic command"));
}

} // namespace
} // namespace pv
