// The diagnosis with the real /bin/zsh on a real pseudo-terminal, measuring fixture home folders.

#include "investigations/shell_diagnoser.hpp"

#include "temp_folder.hpp"
#include "watched_shell_launcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace pv;
using Outcome = ShellTrial::Outcome;
namespace fs = std::filesystem;
using test::leftAfterKill;
using test::WatchedLauncher;

// Plain concatenation, so name must be a bare folder name such as "exit-3", without a leading
// slash.
std::string home(const std::string& name) {
    return std::string(PV_FIXTURES_DIR) + "/investigations/zsh-homes/" + name;
}

// GoogleTest builds a new fixture for each test, so the temporary folder and the launcher's record
// of shells start empty every time. TMPDIR points at that folder, which lets a test prove by
// fs::is_empty that a diagnosis removed its own files.
class ShellDiagnoserZshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here returns before TMPDIR is set and keeps the test body from running, but
        // TearDown still runs; unsetting an absent variable does no harm.
        if (!fs::exists("/bin/zsh")) GTEST_SKIP() << "zsh is installed by the set-up scripts";
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // Each call makes a new diagnoser around the same launcher, so launcher->shells keeps growing
    // across calls until a test clears it.
    ShellDiagnoser diagnoser() { return ShellDiagnoser({launcher, Clock::system(), [] { return home("plain"); }}); }

    pv::test::TempFolder tmp{"pv-zsh-tmp"};
    std::shared_ptr<WatchedLauncher> launcher = std::make_shared<WatchedLauncher>();
};

TEST_F(ShellDiagnoserZshTest, MinimalShellCompletesAndProfiledStartupNamesItsSlowFunction) {
    const auto minimal = diagnoser().run(false, false);
    EXPECT_EQ(minimal.baseline.outcome, Outcome::completed);
    EXPECT_EQ(minimal.baseline.exitCode, 0);
    EXPECT_GT(minimal.baseline.elapsedMilliseconds, 0);
    EXPECT_FALSE(minimal.configured);

    // The flag true asks for the configured trial beside the baseline, and 10 is the timeout in
    // seconds.
    const auto profiled = diagnoser().measure(home("slow-function"), true, 10);
    EXPECT_EQ(profiled.baseline.outcome, Outcome::completed);
    ASSERT_TRUE(profiled.configured);
    const ShellTrial& configured = *profiled.configured;
    EXPECT_EQ(configured.outcome, Outcome::completed);
    EXPECT_TRUE(configured.profileAvailable);
    ASSERT_FALSE(configured.functions.empty());
    // The slowest function comes first, with the 0.2 s it slept as its own time.
    EXPECT_EQ(configured.functions.front().name, "pv_slow_plugin");
    EXPECT_EQ(configured.functions.front().calls, 1);
    // The limit sits 10 ms below the 200 ms sleep to tolerate timer differences; the elapsed time
    // of the whole start-up must still reach the full 200.
    EXPECT_GE(configured.functions.front().selfMilliseconds, 190);
    EXPECT_TRUE(std::any_of(configured.functions.begin(), configured.functions.end(),
                            [](const auto& f) { return f.name == "pv_quick_helper"; }));
    EXPECT_GE(configured.elapsedMilliseconds, 200);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(ShellDiagnoserZshTest, StartupsThatEndBadlyGiveTheirOutcome) {
    struct Case {
        const char* home;
        double timeout;
        Outcome outcome;
        // Empty when the trial was ended by the output limit or the timeout, so there is no exit
        // code to report.
        std::optional<std::int64_t> exitCode;
    };
    // Exit 0 still counts as early, since the shell never got as far as completing the trial. 137
    // is 128 + 9, the usual shell code for death by SIGKILL. The timeout of read-forever is short
    // because that case always uses it up.
    const std::vector<Case> cases{
        {"exit-3", 10, Outcome::exitedEarly, 3},
        {"exit-0", 10, Outcome::exitedEarly, 0},
        {"kill-9", 10, Outcome::exitedEarly, 137},
        {"flood", 10, Outcome::outputLimit, std::nullopt},
        {"read-forever", 0.5, Outcome::timedOut, std::nullopt},
    };
    for (const auto& c : cases) {
        // Starting from an empty list makes index 0 the baseline and index 1 the configured shell
        // in each round.
        launcher->shells.clear();
        // The baseline skips the fixture's start-up files; only the configured trial meets them.
        const auto report = diagnoser().measure(home(c.home), true, c.timeout);
        ASSERT_TRUE(report.configured) << c.home;
        const ShellTrial& trial = *report.configured;
        EXPECT_EQ(trial.outcome, c.outcome) << c.home;
        EXPECT_EQ(trial.exitCode, c.exitCode) << c.home;
        EXPECT_TRUE(trial.functions.empty()) << c.home;
        EXPECT_FALSE(trial.profileAvailable) << c.home;
        // 0.5 s is 500 ms; the other endings may come at any moment, so they have no lower bound.
        if (c.outcome == Outcome::timedOut) {
            EXPECT_GE(trial.elapsedMilliseconds, 500) << c.home;
        }
        // Guards the index below: a missing second launch stops the test here instead of reading
        // past the end.
        ASSERT_EQ(launcher->shells.size(), 2U) << c.home;
        EXPECT_TRUE(leftAfterKill(launcher->shells[1]).empty()) << c.home << ": the shell is gone";
    }
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(ShellDiagnoserZshTest, CancellingAtEachCheckpointLeavesNothingBehind) {
    // True only if measure throws ShellDiagnosisCancelled. A normal return gives false, and any
    // other exception escapes and fails the test.
    const auto cancelled = [&](std::stop_source& stop) {
        try {
            diagnoser().measure(home("waiting"), true, 10, stop.get_token());
        } catch (const ShellDiagnosisCancelled&) {
            return true;
        }
        return false;
    };

    // Before anything is launched.
    {
        std::stop_source stop;
        stop.request_stop();
        EXPECT_TRUE(cancelled(stop));
        EXPECT_TRUE(launcher->shells.empty());
    }
    // Between the trials: the baseline is done and dropped, the configured shell never starts.
    {
        std::stop_source stop;
        // The first close is the baseline's, so the stop arrives after that trial and before the
        // second launch.
        launcher->onClose = [&](std::size_t) { stop.request_stop(); };
        EXPECT_TRUE(cancelled(stop));
        EXPECT_EQ(launcher->shells.size(), 1U);
        // The callback holds a reference to this block's stop, which dies at the closing brace, so
        // it must be removed before the next block closes a shell.
        launcher->onClose = nullptr;
    }
    // While waiting on a start-up that left a background job and sleeps in the foreground.
    {
        launcher->shells.clear();
        std::stop_source stop;
        // Launch 1 is the configured shell. Waiting for the fixture's text in its output ensures
        // the start-up is really under way when the stop comes.
        launcher->onRead = [&](std::size_t launch, const std::string& output) {
            if (launch == 1 && output.find("pv-fixture-waiting") != std::string::npos) stop.request_stop();
        };
        EXPECT_TRUE(cancelled(stop));
        ASSERT_EQ(launcher->shells.size(), 2U);
        // Comparing with an empty list, rather than calling empty(), makes a failure print the
        // process ids that remained.
        EXPECT_EQ(leftAfterKill(launcher->shells[1]), std::vector<pid_t>{}) << "no process of the shell's group";
    }
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "no private folder";
}

} // namespace
