// The app-response probe block over a live model, and the measured-responsiveness card.

#include "../live/live_model_services.hpp"
#include "offscreen_application.hpp"

#include "capture_builder.hpp"
#include "diagnosis/app_response_settings_view.hpp"
#include "diagnosis/responsiveness_report_view.hpp"
#include "records/responsiveness_summary.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/text_line.hpp"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pv::test {
namespace {

using ProbeViews = OffscreenApplicationTest;

// An accessibility service whose trust and prompt the test sets.
struct ScriptedAccessibility final : AccessibilityProbe {
    // What trust() reports; off with no reason unless the test sets another answer.
    AccessibilityTrust answer{AccessibilityTrust::State::off, {}};
    bool prompts = true;
    // Counts the prompts asked for, so a test can tell a click that reached the service from one
    // that did not.
    int promptsShown = 0;
    AccessibilityTrust trust() override { return answer; }
    int setMessagingTimeout(std::int32_t, double) override { return success; }
    int copyRole(std::int32_t) override { return success; }
    bool canPromptForTrust() override { return prompts; }
    void promptForTrust() override { ++promptsShown; }
};

// One probe block with everything it needs. The view holds a reference to the live model, so it is
// declared last and destroyed first.
struct Block {
    ScriptedServices scripted;
    std::shared_ptr<ScriptedAccessibility> accessibility = std::make_shared<ScriptedAccessibility>();
    std::unique_ptr<LiveViewModel> live;
    std::unique_ptr<AppResponseSettingsView> view;

    // `onLinux`: the program's own reader over the desktop's AT-SPI service, as the live model is built for
    // this machine (the test's session bus runs no accessibility bus). `asked`: the service was asked before
    // the model came, as a pass asks it.
    explicit Block(bool trust, bool onLinux = false, bool asked = true)
        : Block(AccessibilityTrust{trust ? AccessibilityTrust::State::trusted : AccessibilityTrust::State::off, {}},
                onLinux, asked) {}
    explicit Block(AccessibilityTrust answer, bool onLinux = false, bool asked = true) {
        accessibility->answer = std::move(answer);
        auto services = scripted.services();
        if (!onLinux) {
            // Only the accessibility source is replaced; the reader keeps the system's other
            // sources.
            auto sources = AppResponseReader::systemSources();
            sources.accessibility = accessibility;
            services.appResponseReader = std::make_shared<AppResponseReader>(sources);
        }
        // Has to happen before the services are moved into the model. Skipping it leaves the
        // reader without an answer, which is a different state from an answer of off.
        if (asked) services.appResponseReader->refreshTrust();
        live = std::make_unique<LiveViewModel>(std::move(services));
        view = std::make_unique<AppResponseSettingsView>(*live);
        view->resize(600, 400);
        view->show();
        // The children of a collapsed group count as hidden, so the visibility helpers below need
        // it open.
        view->group()->setExpanded(true);
        QCoreApplication::processEvents();
    }
    QString title() const { return view->group()->toggle()->text(); }
    // isVisibleTo asks whether the note would show if the view did, so the result does not depend
    // on the window being on screen.
    bool saysOff() const { return view->accessibilityOffNote()->isVisibleTo(view.get()); }
    // The service's own note, when shown.
    QString serviceNote() const {
        // Hidden reads as empty text, so a test can compare one string for both "not shown" and
        // "shown with these words".
        return view->serviceNote()->isVisibleTo(view.get()) ? view->serviceNote()->text() : QString();
    }
    // Asking means the button and its sentence together; the sentence alone counts as explaining.
    bool asking() const {
        return view->permissionButton()->isVisibleTo(view.get()) && view->permissionNote()->isVisibleTo(view.get());
    }
    // Without a prompt on the platform, only the sentence.
    bool explaining() const {
        return !view->permissionButton()->isVisibleTo(view.get()) && view->permissionNote()->isVisibleTo(view.get());
    }
};

TEST_F(ProbeViews, TitleAndPermissionButtonFollowTheSwitchAndTheTrust) {
    Block missing(false);
    EXPECT_EQ(missing.title(), "App response probe: off");
    EXPECT_FALSE(missing.asking());
    // Before anyone switches the probe on, the block says that it could not ask anything.
    ASSERT_TRUE(missing.saysOff());
    EXPECT_TRUE(missing.view->accessibilityOffNote()->text().startsWith("The desktop's accessibility support is off"));
    // The toggle's corner is mapped into the view's coordinates because the toggle may sit deeper
    // in the layout. The note must stand above it.
    EXPECT_LT(missing.view->accessibilityOffNote()->y(), missing.view->toggle()->mapTo(missing.view.get(), QPoint()).y());

    // A person switches the probe on: the setting is written and the block asks for access.
    QTest::mouseClick(missing.view->toggle(), Qt::LeftButton);
    // The click has to reach the model as well as the checkbox. The title then names what is
    // missing, since the probe is on but the trust is still off.
    EXPECT_TRUE(missing.live->appResponseEnabled());
    EXPECT_EQ(missing.title(), "App response probe: needs accessibility support");
    ASSERT_TRUE(missing.asking());
    EXPECT_TRUE(missing.saysOff());
    EXPECT_EQ(missing.view->permissionButton()->text(), "turn on accessibility support\u2026");
    EXPECT_TRUE(missing.view->permissionNote()->text().startsWith("Linux has no prompt for this"));
    EXPECT_TRUE(missing.view->permissionButton()->isEnabled());
    QTest::mouseClick(missing.view->permissionButton(), Qt::LeftButton);
    // One click gives exactly one prompt, and switching the probe on beforehand gave none.
    EXPECT_EQ(missing.accessibility->promptsShown, 1);

    // Off again: the button and its sentence go at once.
    QTest::mouseClick(missing.view->toggle(), Qt::LeftButton);
    EXPECT_FALSE(missing.live->appResponseEnabled());
    // With the probe off the title says only that, although the trust is still missing.
    EXPECT_EQ(missing.title(), "App response probe: off");
    EXPECT_FALSE(missing.asking());

    Block trusted(true);
    // Set through the model this time, so the checkbox must follow a change that did not come from
    // a click.
    trusted.live->setAppResponseEnabled(true);
    EXPECT_TRUE(trusted.view->toggle()->isChecked());
    EXPECT_EQ(trusted.title(), "App response probe: on");
    EXPECT_FALSE(trusted.asking());
    EXPECT_FALSE(trusted.saysOff());

    // Not asked yet (before the first pass): nothing is said about the desktop's setting.
    Block unknown(false, false, false);
    EXPECT_FALSE(unknown.saysOff());
}

TEST_F(ProbeViews, AServiceThatDidNotAnswerIsNotCalledOffAndNoSettingIsAdvised) {
    using State = AccessibilityTrust::State;
    struct Case {
        const char* name;
        AccessibilityTrust answer;
        const char* title; // with the probe on
        // Stands for two expectations: the off note shows, and so does the advice to turn support
        // on. Only an answer of off gives either.
        bool off;
        const char* note;
    };
    // The second part of each answer is the reason, which is put word for word into the note. An
    // unavailable service gives a "not available" note, a trusted one with a reason gives a
    // "limited" note, and an answer of off without a reason gives none.
    const std::vector<Case> cases{
        {"answered off", {State::off, {}}, "App response probe: needs accessibility support", true, ""},
        {"launcher silent",
         {State::unavailable, "its launcher (org.a11y.Bus) did not answer"},
         "App response probe: accessibility service not available", false,
         "The desktop's accessibility service is not available: its launcher (org.a11y.Bus) did not answer. No app "
         "can be asked; recording still works."},
        {"address refused",
         {State::unavailable, "its bus address is not a local socket (unixexec:)"},
         "App response probe: accessibility service not available", false,
         "The desktop's accessibility service is not available: its bus address is not a local socket (unixexec:). "
         "No app can be asked; recording still works."},
        {"trusted, crowded",
         {State::trusted, "its bus holds more than 4096 connections"},
         "App response probe: on", false,
         "The desktop's accessibility service is limited: its bus holds more than 4096 connections."},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, since all of them share the same expectations.
        SCOPED_TRACE(c.name);
        Block block(c.answer);
        block.live->setAppResponseEnabled(true);
        EXPECT_EQ(block.title(), c.title);
        EXPECT_EQ(block.saysOff(), c.off);
        // Either form of advice counts, because which one appears depends on whether the platform
        // can prompt.
        EXPECT_EQ(block.asking() || block.explaining(), c.off);
        EXPECT_EQ(block.serviceNote().toStdString(), c.note);
    }
}

TEST_F(ProbeViews, OnLinuxWithoutAnAccessibilityBusTheBlockSaysSoAndHasNoPrompt) {
    // The first argument has no effect here: the scripted service is not plugged in, and the
    // program's own reader finds the state by itself.
    Block onLinux(false, true);
    // A session with no accessibility bus counts as off and not as unavailable, so the advice
    // about the setting still applies.
    EXPECT_TRUE(onLinux.saysOff());
    onLinux.live->setAppResponseEnabled(true);
    EXPECT_EQ(onLinux.title(), "App response probe: needs accessibility support");
    // The permission button stays hidden and only the sentence is left.
    EXPECT_TRUE(onLinux.explaining());
}

TEST_F(ProbeViews, TheCardShowsTheSummaryOfAnyCapture) {
    SampleBuilder quiet(Date{800000000});
    // A capture with a single processor sample and no probe results, the barest input the card has
    // to handle.
    const DiagnosticCapture without = capture(Date{800000000}, Date{800000030}, {quiet.cpu(1)});
    ResponsivenessReportView card(without);
    card.resize(500, 300);
    card.show();
    QCoreApplication::processEvents();
    // The card shows the analysis text unchanged. The next check rules out that the two agree only
    // because both are empty.
    EXPECT_EQ(card.details()->text().toStdString(), ResponsivenessSummary::analyze(without).details);
    EXPECT_FALSE(card.details()->text().isEmpty());
}

} // namespace
} // namespace pv::test
