/*
 * Exercises the shell start-up measurement with a scripted launcher and a hand-driven clock, so no
 * real shell runs and the time limits cost no waiting. A script states what the shell writes at
 * successive polls, what is left to read after it ends, the poll at which it ends and its exit
 * code. The diagnoser runs a minimal baseline trial and, on request, a profiled one; the tests
 * then inspect the report, the recorded launches and the temporary folder. Consent and the home
 * directory are checked on the way through run, while measure is given its directory and time
 * limit directly.
 */
#include "investigations/shell_diagnoser.hpp"

#include "shell_trial_fakes.hpp"
#include "temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pv;
using pv::test::ScriptedLauncher;
using pv::test::ShellScript;
using Outcome = ShellTrial::Outcome;
namespace fs = std::filesystem;

// Every test gets its own TMPDIR, so what a trial leaves behind (it must leave nothing) is seen.
class ShellDiagnoserTest : public ::testing::Test {
protected:
    // TMPDIR applies to the whole process, so it has to be set before a trial creates its folder,
    // and it is removed again after each test.
    void SetUp() override { ::setenv("TMPDIR", tmp.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    bool tmpIsEmpty() const { return fs::is_empty(tmp.path()); }

    // The launcher is shared, so a test can still read its launches after the temporary diagnoser
    // is gone. The home callback supplies the directory that run checks.
    ShellDiagnoser diagnoser(std::shared_ptr<ScriptedLauncher> launcher, std::string home = "/home/someone") {
        return ShellDiagnoser({std::move(launcher), clock, [home] { return home; }});
    }

    pv::test::TempFolder tmp{"pv-shell-tmp"};
    // Shared so that a launcher can be given the same clock and advance it with every read, which
    // the elapsed-time test relies on.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date{}, 100, 5000);
};

// A start-up that prints the two marker lines (with the profiler's text between them) and exits 0.
ShellScript completing(std::string between = "", std::int32_t code = 0) {
    // The marker is not known until the diagnoser builds its command, so the output is a function
    // of it. Two chunks are written and the shell ends at the third poll.
    return {[between](const std::string& m) {
                return std::vector<std::string>{"noise\r\n", m + "_READY\r\n" + between + m + "_END\r\n"};
            },
            {}, 3, code};
}

TEST_F(ShellDiagnoserTest, RunsTheShellItDescribesInAPrivateFolder) {
    auto launcher = std::make_shared<ScriptedLauncher>(std::vector<ShellScript>{completing()});
    const auto report = diagnoser(launcher).measure("/home/someone", true, 10);

    ASSERT_EQ(launcher->launches.size(), 2U);
    // The folder name ends in an upper-case version 4 UUID: the fixed 4 and the 8, 9, A or B are
    // its version and variant digits.
    const std::regex folder(std::string(tmp.path()) + "/PulseVorix-shell-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::vector<std::string> markers;
    for (const bool profiled : {false, true}) {
        const auto& launch = launcher->launches[profiled ? 1 : 0];
        const std::string marker = ScriptedLauncher::markerIn(launch.arguments.at(2));
        EXPECT_THAT(marker, ::testing::MatchesRegex("PV_[0-9A-F]{32}"));
        markers.push_back(marker);
        // With -f the minimal shell skips the user's start-up files; the profiled one omits it in
        // order to run them. The builtin prefix keeps functions defined in those files from
        // replacing the commands. Unsetting HISTFILE and RCS before the exit keeps the shell from
        // saving history and from running the user's logout file.
        EXPECT_EQ(launch.arguments,
                  (std::vector<std::string>{
                      "/bin/zsh", profiled ? "-lic" : "-flic",
                      "builtin print -r -- '" + marker + "_READY'; " + (profiled ? "builtin zprof; " : "") +
                          "builtin print -r -- '" + marker +
                          "_END'; builtin unset HISTFILE; builtin unsetopt RCS; builtin exit"}));
        // Exactly six entries means that nothing is inherited from the calling process. The order
        // is part of the expectation, since the entries are read by index below.
        ASSERT_EQ(launch.environment.size(), 6U);
        EXPECT_EQ(std::vector<std::string>(launch.environment.begin(), launch.environment.begin() + 4),
                  (std::vector<std::string>{"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "TERM=xterm-256color", "LANG=C",
                                            "LC_ALL=C"}));
        const std::string zdotdir = launch.environment[4].substr(std::string("ZDOTDIR=").size());
        EXPECT_TRUE(launch.environment[4].starts_with("ZDOTDIR="));
        EXPECT_TRUE(std::regex_match(zdotdir, folder)) << zdotdir;
        EXPECT_EQ(launch.environment[5], "PV_SOURCE_DIRECTORY=/home/someone");
        EXPECT_EQ(launch.directory, "/home/someone");
        EXPECT_EQ(launch.folderPermissions, fs::perms::owner_all);
        EXPECT_TRUE(launch.closed);
        if (profiled) {
            ASSERT_TRUE(launch.zshenv);
            EXPECT_EQ(launch.zshenv->size(), 140U);
            // ZDOTDIR first points at the private folder, so this file runs before any of the
            // user's own and the profiler is loaded in time to see them. It then points ZDOTDIR
            // back to the user's directory, removes the helper variable and sources the user's
            // .zshenv itself, because zsh has already passed that stage.
            EXPECT_EQ(*launch.zshenv, "zmodload zsh/zprof\nZDOTDIR=$PV_SOURCE_DIRECTORY\nunset PV_SOURCE_DIRECTORY\n"
                                      "if [[ -r \"$ZDOTDIR/.zshenv\" ]]; then source \"$ZDOTDIR/.zshenv\"; fi");
        } else {
            EXPECT_FALSE(launch.zshenv) << "the minimal shell gets no start-up file of ours";
        }
    }
    // Each trial has its own marker and folder, so the output or files of one cannot be taken for
    // those of the other.
    EXPECT_NE(markers[0], markers[1]);
    EXPECT_NE(launcher->launches[0].environment[4], launcher->launches[1].environment[4]);
    EXPECT_TRUE(tmpIsEmpty());

    EXPECT_EQ(report.baseline.outcome, Outcome::completed);
    EXPECT_EQ(report.baseline.exitCode, 0);
    ASSERT_TRUE(report.configured);
    EXPECT_EQ(report.configured->outcome, Outcome::completed);
}

TEST_F(ShellDiagnoserTest, TimeLimitRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Seconds become milliseconds held between 50 and 30000: 0.01 gives 10 and is raised to 50,
    // 100 gives 100000 and is lowered to 30000. Not-a-number has no order, so it needs a defined
    // result, the minimum.
    const std::vector<std::pair<double, double>> cases{{0.01, 50},  {0.05, 50},    {0.5, 500}, {10, 10000},
                                                       {30, 30000}, {100, 30000}, {nan, 50},  {-1, 50},
                                                       {inf, 30000}};
    for (const auto& [timeout, limit] : cases)
        EXPECT_EQ(ShellDiagnoser::timeLimitMilliseconds(timeout), limit) << timeout;

    // A shell that never ends nor writes: stopped at the limit, with no exit code.
    auto launcher = std::make_shared<ScriptedLauncher>(std::vector<ShellScript>{ShellScript{}});
    const auto report = diagnoser(launcher).measure("/home/someone", false, 0.01);
    EXPECT_EQ(report.baseline.outcome, Outcome::timedOut);
    // The first poll at or past the limit ends it (5 ms steps, summed in floating point).
    EXPECT_GE(report.baseline.elapsedMilliseconds, 50);
    EXPECT_LT(report.baseline.elapsedMilliseconds, 55.001);
    EXPECT_FALSE(report.baseline.exitCode);
    EXPECT_TRUE(launcher->launches[0].closed);
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ShellDiagnoserTest, JudgesTheOutputItCollected) {
    const std::string limitPadding(ShellDiagnoser::outputLimitBytes, 'x');
    // A completed output of exactly `size` bytes: the two marker lines and padding before them.
    const auto ofSize = [](std::size_t size) {
        // All the output is left for the reads after the shell ends, so the cap is tested there
        // and not while polling. The marker lines come last, so the padding has to be computed
        // from their length to hit the size exactly.
        return ShellScript{{},
                           [size](const std::string& m) {
                               const std::string lines = m + "_READY\n" + m + "_END\n";
                               return std::vector<std::string>{std::string(size - lines.size(), 'x') + lines};
                           },
                           1, 0};
    };
    struct Case {
        const char* what;
        ShellScript script;
        Outcome outcome;
        std::optional<std::int64_t> exitCode;
    };
    // The 40 chunks of 8192 bytes make 327680 bytes from a shell that never ends by itself, so the
    // cap has to stop it and there is no exit code. 137 is 128 + 9, the usual form for a process
    // ended by signal 9. Status 0 alone is not enough: both markers must stand in order, each
    // directly followed by a line break, with one carriage return allowed before it.
    const std::vector<Case> cases{
        {"exactly the cap is not over it", ofSize(ShellDiagnoser::outputLimitBytes), Outcome::completed, 0},
        {"one byte more is", ofSize(ShellDiagnoser::outputLimitBytes + 1), Outcome::outputLimit, std::nullopt},
        {"over the cap while running",
         {[&](const std::string&) { return std::vector<std::string>(40, std::string(8192, 'y')); }, {}, {}, 0},
         Outcome::outputLimit, std::nullopt},
        {"ended by a signal", completing("", 137), Outcome::exitedEarly, 137},
        {"non-zero status", completing("", 1), Outcome::exitedEarly, 1},
        {"no markers, status 0", {[](const std::string&) { return std::vector<std::string>{"bye\r\n"}; }, {}, 2, 0},
         Outcome::exitedEarly, 0},
        {"end marker before start marker",
         {[](const std::string& m) { return std::vector<std::string>{m + "_END\r\n" + m + "_READY\r\n"}; }, {}, 2, 0},
         Outcome::exitedEarly, 0},
        {"marker without its line break",
         {[](const std::string& m) { return std::vector<std::string>{m + "_READY " + m + "_END"}; }, {}, 2, 0},
         Outcome::exitedEarly, 0},
        {"carriage returns alone do not end a line",
         {[](const std::string& m) { return std::vector<std::string>{m + "_READY\r\r\n" + m + "_END\r\n"}; }, {}, 2, 0},
         Outcome::exitedEarly, 0},
    };
    for (const auto& c : cases) {
        auto launcher = std::make_shared<ScriptedLauncher>(std::vector<ShellScript>{c.script});
        const auto trial = diagnoser(launcher).measure("/home/someone", false, 10).baseline;
        EXPECT_EQ(trial.outcome, c.outcome) << c.what;
        EXPECT_EQ(trial.exitCode, c.exitCode) << c.what;
        EXPECT_TRUE(trial.functions.empty()) << c.what;
        EXPECT_FALSE(trial.profileAvailable) << c.what;
    }
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ShellDiagnoserTest, ElapsedTimeEndsAtTheStartMarkerOnlyWhenAPollSawIt) {
    // Every read takes 1 ms and every wait 5 ms.
    // Seen at the second poll: 1 ms read, 5 ms wait, 1 ms read.
    auto polled = std::make_shared<ScriptedLauncher>(
        std::vector<ShellScript>{{[](const std::string& m) {
                                      return std::vector<std::string>{"", m + "_READY\r\n", m + "_END\r\n"};
                                  },
                                  {}, 4, 0}},
        clock, 1);
    // The clock reading stops at the start marker, so the end marker and the polls until the shell
    // exits add nothing to the 7 ms.
    const auto seen = diagnoser(polled).measure("/home/someone", false, 10).baseline;
    EXPECT_EQ(seen.outcome, Outcome::completed);
    EXPECT_NEAR(seen.elapsedMilliseconds, 7, 1e-6);

    // Only in what was left to read after the end: the whole trial, the drain's reads included.
    auto drained = std::make_shared<ScriptedLauncher>(
        std::vector<ShellScript>{
            {{}, [](const std::string& m) { return std::vector<std::string>{m + "_READY\r\n", m + "_END\r\n"}; }, 2, 0}},
        clock, 1);
    // No poll saw the marker arrive, so there is no earlier moment to report. Two of the three
    // drain reads return the chunks, and the last finds nothing more.
    const auto late = diagnoser(drained).measure("/home/someone", false, 10).baseline;
    EXPECT_EQ(late.outcome, Outcome::completed);
    // Poll 1 (1 ms), wait (5), poll 2 (1), then three drain reads.
    EXPECT_NEAR(late.elapsedMilliseconds, 10, 1e-6);
}

TEST_F(ShellDiagnoserTest, ProfilerTextNeedsItsHeadingWordsToCountAsAvailable) {
    const std::string rows = " 1)    1   5.00   5.00  100.00%   5.00   5.00  100.00%  pv_fn\r\n";
    struct Case {
        const char* what;
        std::string between;
        bool available;
        std::size_t functions;
    };
    // Availability and parsed rows are decided separately: a row is kept without the heading
    // words, and the heading words count without a row.
    const std::vector<Case> cases{
        {"heading and a row", "num calls time self name\r\n-----\r\n" + rows, true, 1},
        {"rows without the heading words", rows, false, 1},
        {"heading words and no valid row", "num calls time self name\r\n", true, 0},
    };
    for (const auto& c : cases) {
        auto launcher = std::make_shared<ScriptedLauncher>(std::vector<ShellScript>{completing(c.between)});
        const auto report = diagnoser(launcher).measure("/home/someone", true, 10);
        // The baseline receives the same profiler text from the shared script, which shows that
        // the text is ignored there and not merely absent.
        EXPECT_FALSE(report.baseline.profileAvailable) << "the minimal shell is never profiled";
        EXPECT_TRUE(report.baseline.functions.empty());
        ASSERT_TRUE(report.configured);
        EXPECT_EQ(report.configured->profileAvailable, c.available) << c.what;
        EXPECT_EQ(report.configured->functions.size(), c.functions) << c.what;
    }
}

TEST_F(ShellDiagnoserTest, RefusalsAndFailuresStartNothingAndLeaveNothing) {
    // Turns a refusal into its error value, and a call that returns normally into no value. Any
    // other exception passes through and fails the test.
    const auto failure = [](auto&& call) -> std::optional<ShellDiagnosisError> {
        try {
            call();
        } catch (const ShellDiagnosisFailure& e) {
            return e.error();
        }
        return std::nullopt;
    };
    auto launcher = std::make_shared<ScriptedLauncher>(std::vector<ShellScript>{completing()});
    // Profiling is the first argument and consent the second; asking for the first without the
    // second is refused.
    EXPECT_EQ(failure([&] { diagnoser(launcher).run(true, false); }), ShellDiagnosisError::consentRequired);
    // The directory has to be an absolute path. A file URL is refused as well, even though it
    // names a local folder.
    for (const std::string directory : {"", "relative/home", "https://example.com/home", "file:///home/someone"})
        EXPECT_EQ(failure([&] { diagnoser(launcher, directory).run(false, false); }),
                  ShellDiagnosisError::invalidDirectory)
            << directory;
    EXPECT_TRUE(launcher->launches.empty());

    // Without profiling, consent changes nothing: the baseline alone.
    for (const bool consent : {false, true}) {
        const auto report = diagnoser(launcher).run(false, consent);
        EXPECT_EQ(report.baseline.outcome, Outcome::completed);
        EXPECT_FALSE(report.configured);
    }
    // The two unprofiled runs above account for both launches. The count runs on for the same
    // launcher, so it must still be two at the end of the test.
    EXPECT_EQ(launcher->launches.size(), 2U);

    // The private folder is created before the launch, so a refused launch still has one to clean
    // up.
    launcher->refuse = true;
    EXPECT_EQ(failure([&] { diagnoser(launcher).measure("/home/someone", false, 10); }),
              ShellDiagnosisError::launchFailed);
    EXPECT_TRUE(tmpIsEmpty());

    // A temporary folder that does not exist: the file error, and no shell.
    launcher->refuse = false;
    ::setenv("TMPDIR", (tmp.path() / "missing").c_str(), 1);
    EXPECT_THROW(diagnoser(launcher).measure("/home/someone", false, 10), std::system_error);
    EXPECT_EQ(launcher->launches.size(), 2U);
}

// A trial killed with the program leaves its private folder; the next trial removes such folders of this user
// and nothing else: not one a running trial holds, not one just made, not another user's, not a link of that
// name or what it leads to, not a folder of another name.
TEST_F(ShellDiagnoserTest, TheNextTrialRemovesFoldersThatKilledTrialsLeft) {
    const fs::path root = tmp.path();
    const auto folder = [&](const std::string& name, bool old) {
        fs::create_directories(root / name / "inner");
        std::ofstream(root / name / "inner" / ".zsh_history") << "kept by the shell";
        if (!old) return root / name;
        // Dates the folder one hour back and leaves its access time alone. This comes after the
        // contents are written, since creating an entry in the folder would renew its modification
        // time.
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, (root / name).c_str(), times, 0), 0);
        return root / name;
    };
    const fs::path left = folder("PulseVorix-shell-left", true);
    const fs::path fresh = folder("PulseVorix-shell-fresh", false);
    const fs::path held = folder("PulseVorix-shell-held", true);
    const fs::path unrelated = folder("unrelated", true);
    const fs::path target = folder("target", true);
    fs::create_directory_symlink(target, root / "PulseVorix-shell-link");
    std::vector<fs::path> kept{fresh, held, unrelated, target, root / "PulseVorix-shell-link"};
    // Giving a folder to another user requires root, so this case is left out for an ordinary
    // user.
    if (::geteuid() == 0) {
        const fs::path others = folder("PulseVorix-shell-others", true);
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        kept.push_back(others);
    }
    // An exclusive lock on the folder stands for a trial still running. It belongs to this open
    // descriptor, so a separate open conflicts with it even within one process, and it must stay
    // open until measure has returned.
    const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    auto launcher = std::make_shared<ScriptedLauncher>(std::vector<ShellScript>{completing()});
    diagnoser(launcher).measure("/home/someone", false, 10);
    ::close(lock);
    EXPECT_FALSE(fs::exists(left));
    // The status is taken without following links, so for the link this checks that the link
    // itself remains, not just its target.
    for (const fs::path& path : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_TRUE(fs::exists(target / "inner" / ".zsh_history"));
}

} // namespace
