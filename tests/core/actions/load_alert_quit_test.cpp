// The decisions and texts of quitting a load alert's workload.

#include "actions/load_alert_quit.hpp"

#include "scripted_desktop.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace pv {
namespace {

// The start time is fixed, so two records with the same pid have the same identity and differing
// pids tell processes apart. The default user is the one running the test, so ownership is no
// reason for a refusal.
LiveProcess proc(int32_t pid, std::string executable = "/usr/bin/tool", uint32_t uid = getuid()) {
    return LiveProcess(ProcessIdentity{pid, 1'700'000'000'000'000}, 1, uid, "tool", std::move(executable), "",
                       std::nullopt, 0, false, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
}

// Mirrors the rule that a sent signal carries a time and an unsent one carries none.
StopResult result(int32_t pid, bool sent, std::string message) {
    return {proc(pid), std::move(message), sent, sent ? std::optional(Date::now()) : std::nullopt};
}

// This and the next two functions are fixed answers for the presence check passed to
// asksApplication. They ignore the identity, so a test picks observed, gone or unknown without
// real processes.
ProcessPresence alive(const ProcessIdentity&) {
    return ProcessPresence::observed;
}
ProcessPresence restarted(const ProcessIdentity&) {
    return ProcessPresence::gone;
}
ProcessPresence unreadable(const ProcessIdentity&) {
    return ProcessPresence::unknown;
}

TEST(LoadAlertQuit, Refusals) {
    const LiveProcess owner = proc(4000);
    // The order of the checks matters: with pid 1 and both flags set, the text is about the other
    // stop, not about protection. Protection is then shown by pid, by executable path and for the
    // test's own process. No text means the quit may go on.
    const struct {
        bool performing, review;
        LiveProcess owner;
        std::optional<std::string> text;
    } cases[] = {
        {true, false, owner, "Another stop is under review. Open PulseVorix to continue."},
        {false, true, owner, "Another stop is under review. Open PulseVorix to continue."},
        {true, true, proc(1), "Another stop is under review. Open PulseVorix to continue."},
        {false, false, proc(1), "Build Farm is protected and was not quit."},
        {false, false, proc(4001, "/usr/lib/systemd/systemd"), "Build Farm is protected and was not quit."},
        {false, false, proc(getpid()), "Build Farm is protected and was not quit."},
        {false, false, owner, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadAlertQuit::refusal(c.performing, c.review, "Build Farm", c.owner), c.text);
}

TEST(LoadAlertQuit, StopTexts) {
    const StopResult sent = result(1, true, "Stop requested; checking exit");
    const StopResult gone = result(2, false, "Already exited");
    const StopResult left = result(4, false, "Skipped: no longer part of the app");
    // The first number counts results whose signal was sent, the second is the size of the whole
    // list: sent, gone and another sent give 2 of 3. Results that had left the application are
    // named in a further part, and the still running count follows last, left out when it is 0.
    // With nothing sent the text gives a reason instead, in the two-result case the message of the
    // first; an empty list has its own wording.
    const struct {
        std::vector<StopResult> results;
        std::size_t stillRunning;
        std::string text;
    } cases[] = {
        {{sent, gone, result(3, true, "Stop requested; checking exit")}, 0,
         "Stop requested for Demo (2 of 3 processes)."},
        {{sent, gone, result(3, true, "Stop requested; checking exit")}, 1,
         "Stop requested for Demo (2 of 3 processes); 1 still running."},
        {{sent}, 0, "Stop requested for Demo (1 of 1 process)."},
        // A process that had left the application by the stop is counted, and said to be left out.
        {{sent, left, gone}, 0, "Stop requested for Demo (1 of 3 processes); 1 left out, no longer part of the app."},
        {{sent, left, left}, 2,
         "Stop requested for Demo (1 of 3 processes); 2 left out, no longer part of the app; 2 still running."},
        {{left}, 0, "Demo was not stopped: Skipped: no longer part of the app."},
        {{result(9, false, "Skipped: process identity changed"), gone}, 0,
         "Demo was not stopped: Skipped: process identity changed."},
        {{}, 0, "Demo was not stopped: no eligible process."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadAlertQuit::stopText("Demo", c.results, c.stillRunning), c.text);
    // Case 4 holds the same left-out result twice, and both entries come back: duplicates are
    // kept, while the sent result is dropped.
    EXPECT_EQ(LoadAlertQuit::leftApplication(cases[4].results),
              (std::vector<ProcessIdentity>{left.process.id(), left.process.id()}));
    // The flag says whether the request was accepted, not whether the application has quit.
    EXPECT_EQ(LoadAlertQuit::requestText("Editor", true),
              "Asked Editor to quit. It may ask you to save first.");
    EXPECT_EQ(LoadAlertQuit::requestText("Editor", false),
              "Linux did not accept the quit request for Editor.");
}

TEST(LoadAlertQuit, OnlyTheRegisteredApplicationOfTheSameBundleIsAsked) {
    // A real bundle folder, and a link to it, so both paths are compared with their links resolved.
    const test::TempFolder folder("pv-quit");
    const auto& root = folder.path();
    std::filesystem::create_directories(root / "Editor.app/Contents/MacOS");
    std::filesystem::create_directories(root / "Other.app");
    // A second path to the same folder. Comparing the path strings would call Editor.app and
    // Linked.app different bundles.
    std::filesystem::create_directory_symlink(root / "Editor.app", root / "Linked.app");
    const std::string editor = (root / "Editor.app").string();
    const LiveProcess owner = proc(4100, editor + "/Contents/MacOS/Editor");
    // Same pid as the owner, but its executable path runs through the link, so resolving is tested
    // from the process side as well as from the registry side.
    const LiveProcess viaLink = proc(4100, (root / "Linked.app/Contents/MacOS/Editor").string());
    // If no application path were found for the owner, the refusals below would hold for the wrong
    // reason.
    ASSERT_TRUE(owner.appPath());

    // Sets just the bundle path; passing nullopt makes an application that is registered but has
    // no bundle.
    const auto application = [](std::optional<std::string> bundle) {
        RunningApplication running;
        running.bundlePath = std::move(bundle);
        return running;
    };
    // Three registries answer differently for pid 4100: the same bundle, another bundle, and the
    // same one through the link. Pid 4200 is registered without a bundle, and 4300 is in none of
    // them.
    test::ScriptedDesktop registry, other, linked;
    registry.running[4100] = application(editor);
    registry.running[4200] = application(std::nullopt);
    other.running[4100] = application((root / "Other.app").string());
    linked.running[4100] = application((root / "Linked.app").string());

    // Asking takes an application workload, a process still observed, a registered pid and a
    // matching bundle. The refusals below each break one of these.
    EXPECT_TRUE(LoadAlertQuit::asksApplication(true, owner, registry, alive));
    EXPECT_TRUE(LoadAlertQuit::asksApplication(true, owner, linked, alive));
    EXPECT_TRUE(LoadAlertQuit::asksApplication(true, viaLink, registry, alive));
    EXPECT_FALSE(LoadAlertQuit::asksApplication(false, owner, registry, alive)); // agent or process workload
    EXPECT_FALSE(LoadAlertQuit::asksApplication(true, owner, registry, restarted));
    // An unknown presence counts against asking just as a gone process does: the identity has to
    // be confirmed.
    EXPECT_FALSE(LoadAlertQuit::asksApplication(true, owner, registry, unreadable));
    EXPECT_FALSE(LoadAlertQuit::asksApplication(true, owner, other, alive));
    EXPECT_FALSE(LoadAlertQuit::asksApplication(true, proc(4100), registry, alive)); // no application path
    EXPECT_FALSE(LoadAlertQuit::asksApplication(true, proc(4200, editor + "/Contents/MacOS/Editor"), registry,
                                                alive)); // registered without a bundle
    EXPECT_FALSE(LoadAlertQuit::asksApplication(true, proc(4300, editor + "/Contents/MacOS/Editor"), registry,
                                                alive)); // not a registered application
}

} // namespace
} // namespace pv
