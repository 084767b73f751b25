/*
 * Drives VorixAppUpdates through a fake update framework, with no network and no real updater. A
 * test starts it with a configuration, a change stream and an idle test, then plays the framework
 * by asking the delegate whether a check or relaunch may go ahead. What is refused or held while
 * busy is expected to run, or be dropped, once the stream gives a notice and the idle test returns
 * true. The menu tests watch the same state through VorixUpdateMenu, and the last test checks
 * which configurations count as a release that can update.
 */
#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_app_updates.hpp"
#include "lifecycle/vorix_update_menu.hpp"
#include "fake_update_framework.hpp"
#include "offscreen_application.hpp"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace pv {
namespace {

const QString validKey = test::validUpdateKey;

// Returns a new map each time, so a test can remove or replace entries without touching another
// test's configuration.
QVariantMap configured() {
    return test::configuredUpdates();
}

using FakeController = test::FakeUpdateController;
using FakeFramework = test::FakeUpdateFramework;

class UpdateDriver : public test::OffscreenApplicationTest {
protected:
    // The configuration must be in the framework before updates.start(). The idle test reads the
    // member when it is called, so a test can change idle after starting.
    void start(QVariantMap config = configured()) {
        framework->config = std::move(config);
        updates.start(&stream, [this] { return idle; });
        processEvents();
    }
    // The flag is set before the notice, because a notice handled while idle is still false runs
    // nothing. Processing events lets queued handling finish before the test looks at the result.
    void becomeIdle() {
        idle = true;
        emit stream.notice();
        processEvents();
    }
    // Declared before updates, whose initialiser takes it.
    std::shared_ptr<FakeFramework> framework = std::make_shared<FakeFramework>();
    VorixAppUpdates updates{lifecycle_texts::appName, lifecycle_texts::updatesBusy, framework};
    UpdateChangeStream stream;
    bool idle = true;
};

TEST_F(UpdateDriver, ConfiguredStartMirrorsTheUpdaterAndStartsItOnce) {
    start();
    // The lines below dereference the controller, so the test stops here if none was created.
    ASSERT_NE(framework->controller, nullptr);
    EXPECT_EQ(framework->controller->started, 1);
    EXPECT_TRUE(updates.isAvailable());
    EXPECT_TRUE(updates.canCheck());
    EXPECT_FALSE(updates.automaticallyChecks());
    // Plays the updater reporting that it cannot check now; canCheck() must follow without a new
    // start.
    framework->controller->observer(false);
    EXPECT_FALSE(updates.canCheck());
    updates.setAutomaticallyChecks(true);
    EXPECT_TRUE(framework->controller->automatic);
    // A second start must leave the running controller alone, so the count stays at 1.
    updates.start(&stream, [] { return true; });
    EXPECT_EQ(framework->controller->started, 1);
}

TEST_F(UpdateDriver, ScheduledChecksRefusedWhileBusyRunOnceWhenIdle) {
    start();
    idle = false;
    // A returned value is a refusal, and an empty optional lets the check go ahead.
    const auto refusal = framework->delegate->mayPerformCheck(UpdateCheckKind::background);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, (UpdateRefusal{QStringLiteral("PulseVorix.Updates"), 1, lifecycle_texts::updatesBusy}));
    // With these two, three checks have been refused. They are remembered as one pending check, so
    // becoming idle runs one and not three.
    framework->delegate->mayPerformCheck(UpdateCheckKind::background);
    framework->delegate->mayPerformCheck(UpdateCheckKind::background);
    // A notice handled while still busy runs nothing.
    emit stream.notice();
    processEvents();
    EXPECT_EQ(framework->controller->backgroundChecks, 0);
    becomeIdle();
    EXPECT_EQ(framework->controller->backgroundChecks, 1);
    // The pending check was used up by the first idle notice, so a second notice leaves the count
    // at 1.
    becomeIdle();
    EXPECT_EQ(framework->controller->backgroundChecks, 1);
    EXPECT_FALSE(framework->delegate->mayPerformCheck(UpdateCheckKind::background).has_value());
}

// Unlike a refused background check, a refused user check leaves pendingCheck false, so the idle
// notice finds nothing to run.
TEST_F(UpdateDriver, RefusedUserCheckIsNotRemembered) {
    start();
    idle = false;
    EXPECT_TRUE(framework->delegate->mayPerformCheck(UpdateCheckKind::userInitiated).has_value());
    EXPECT_FALSE(updates.gate().pendingCheck);
    becomeIdle();
    EXPECT_EQ(framework->controller->backgroundChecks, 0);
}

TEST_F(UpdateDriver, HeldInstallRunsFirstAndClearsThePendingCheck) {
    start();
    QMenu menu;
    VorixUpdateMenu items(updates, menu);
    idle = false;  // e.g. a stop review is open
    int relaunches = 0;
    // Leaves a check pending next to the held install, so that becoming idle has to choose between
    // them.
    framework->delegate->mayPerformCheck(UpdateCheckKind::background);
    // True means the relaunch is held back, and the function passed in is kept to be called once
    // idle.
    EXPECT_TRUE(framework->delegate->shouldPostponeRelaunch([&] { ++relaunches; }));
    EXPECT_TRUE(updates.waitingForIdle());
    EXPECT_TRUE(items.waitingNote()->isVisible());
    EXPECT_FALSE(items.checkAction()->isEnabled());
    becomeIdle();
    EXPECT_EQ(relaunches, 1);
    // The pending check is dropped and not run after the relaunch.
    EXPECT_EQ(framework->controller->backgroundChecks, 0);
    EXPECT_FALSE(updates.gate().pendingCheck);
    EXPECT_FALSE(updates.waitingForIdle());
    EXPECT_FALSE(items.waitingNote()->isVisible());
    EXPECT_TRUE(items.checkAction()->isEnabled());
    // While idle, a ready install goes ahead at once.
    EXPECT_FALSE(framework->delegate->shouldPostponeRelaunch([] {}));
    EXPECT_FALSE(updates.waitingForIdle());
}

TEST_F(UpdateDriver, MenuItemsReachTheController) {
    start();
    QMenu menu;
    VorixUpdateMenu items(updates, menu);
    EXPECT_FALSE(items.configurationNote()->isVisible());
    EXPECT_TRUE(items.automaticAction()->isEnabled());
    items.checkAction()->trigger();
    // The menu's check is counted as a user check, apart from the background checks that run after
    // a refusal.
    EXPECT_EQ(framework->controller->userChecks, 1);
    // Automatic checks are off after a configured start, so one trigger turns them on.
    items.automaticAction()->trigger();
    EXPECT_TRUE(framework->controller->automatic);
}

TEST_F(UpdateDriver, ThisBuildShowsTheConfigurationNoteWithBothItemsDisabled) {
    VorixAppUpdates linux(lifecycle_texts::appName, lifecycle_texts::updatesBusy);
    QMenu menu;
    VorixUpdateMenu items(linux, menu);
    // Never started (the start-up check): no idle test, so the check stays disabled.
    EXPECT_FALSE(items.checkAction()->isEnabled());
    // The idle test given here returns true, so the items that stay disabled below are not
    // disabled because the program is busy.
    linux.start(&stream, [] { return true; });
    items.refresh();
    EXPECT_FALSE(linux.isAvailable());
    EXPECT_FALSE(linux.hasController());
    EXPECT_FALSE(items.checkAction()->isEnabled());
    EXPECT_FALSE(items.automaticAction()->isEnabled());
    // Disabled, it shows no check mark the user could not take away (the stored default is on).
    EXPECT_TRUE(linux.automaticallyChecks());
    EXPECT_FALSE(items.automaticAction()->isChecked());
    EXPECT_TRUE(items.configurationNote()->isVisible());
    EXPECT_EQ(items.configurationNote()->text(), QStringLiteral("Updates require a configured signed release."));
    EXPECT_FALSE(items.waitingNote()->isVisible());
}

TEST_F(UpdateDriver, UnconfiguredReleaseCreatesNoController) {
    auto withoutAutoEntry = configured();
    // One missing entry is enough to make the configuration incomplete; its absence does not count
    // as "not allowed".
    withoutAutoEntry.remove(UpdateFramework::allowsAutomaticInstallEntry);
    start(withoutAutoEntry);
    EXPECT_EQ(framework->controller, nullptr);
    EXPECT_FALSE(updates.isAvailable());
    EXPECT_FALSE(updates.canCheck());
    // The gate still works without a controller.
    idle = false;
    framework->delegate = &updates;
    updates.mayPerformCheck(UpdateCheckKind::background);
    becomeIdle();
    // Becoming idle clears the pending check even though no controller is there to run it.
    EXPECT_FALSE(updates.gate().pendingCheck);
}

TEST(UpdateConfiguration, OnlyASignedHttpsReleaseWithoutAutomaticInstallCounts) {
    // An invalid QVariant, written {} in the rows, removes the entry; a valid one replaces it.
    auto with = [](const char* key, QVariant value) {
        auto config = configured();
        if (value.isValid())
            config.insert(key, value);
        else
            config.remove(key);
        return config;
    };
    // Base64 turns 31, 32 and 33 bytes alike into 44 characters, since each needs 11 groups of 4.
    // Length alone therefore cannot reject these two keys; the decoded size has to be 32.
    const auto key31 = QString::fromLatin1(QByteArray(31, 'a').toBase64());
    const auto key33 = QString::fromLatin1(QByteArray(33, 'a').toBase64());
    // Bytes of 0xff make the two alphabets differ: the URL-safe one writes "_" where the standard
    // one writes "/". The key has the right length and decoded size, so only its alphabet can rule
    // it out.
    const QString urlSafeKey = QString::fromLatin1(QByteArray(32, '\xff').toBase64(QByteArray::Base64UrlEncoding));
    const struct {
        const char* name;
        QVariantMap config;
        bool expected;
    } cases[] = {
        {"complete", configured(), true},
        {"44-character key", with(UpdateFramework::publicKeyEntry, validKey), validKey.size() == 44},
        {"31-byte key", with(UpdateFramework::publicKeyEntry, key31), false},
        {"33-byte key", with(UpdateFramework::publicKeyEntry, key33), false},
        {"key with whitespace", with(UpdateFramework::publicKeyEntry, validKey.left(20) + " " + validKey.mid(20)), false},
        {"URL-safe alphabet", with(UpdateFramework::publicKeyEntry, urlSafeKey), false},
        {"key as bytes", with(UpdateFramework::publicKeyEntry, validKey.toLatin1()), false},
        {"no key", with(UpdateFramework::publicKeyEntry, {}), false},
        {"http feed", with(UpdateFramework::feedEntry, QStringLiteral("http://updates.example.com/a.xml")), false},
        {"upper-case scheme", with(UpdateFramework::feedEntry, QStringLiteral("HTTPS://updates.example.com/a")), false},
        {"feed without host", with(UpdateFramework::feedEntry, QStringLiteral("https:///a.xml")), false},
        {"no feed", with(UpdateFramework::feedEntry, {}), false},
        {"automatic install on", with(UpdateFramework::automaticInstallEntry, true), false},
        {"automatic install offered", with(UpdateFramework::allowsAutomaticInstallEntry, true), false},
        {"automatic install as text", with(UpdateFramework::automaticInstallEntry, QStringLiteral("false")), false},
        {"no automatic install entry", with(UpdateFramework::automaticInstallEntry, {}), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VorixAppUpdates::hasConfiguration(c.config), c.expected) << c.name;
}

} // namespace
} // namespace pv
