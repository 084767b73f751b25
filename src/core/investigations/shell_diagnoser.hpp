#pragma once

// Measures how long the user's zsh takes to start. Each trial runs a separate interactive login shell on a
// pseudo-terminal with a one-line command that prints a start marker line, optionally the function
// profiler's report, and an end marker line, then exits; the diagnoser watches the terminal for the markers
// under a time limit and an output cap. The minimal baseline skips the user's start-up files; only with the
// user's consent a second, profiled trial runs them. Nothing of the shell's output outlives the trial, and
// the only thing written is a private folder that the trial removes again.

#include "common/clock.hpp"
#include "investigations/shell_launcher.hpp"
#include "investigations/shell_profile_parser.hpp"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

struct ShellTrial {
    enum class Outcome {
        // Exit status 0, with the start marker line followed by the end marker line.
        completed,
        // The time limit was reached while the shell ran.
        timedOut,
        // The shell wrote more than outputLimitBytes.
        outputLimit,
        // Any other end: a non-zero status, a signal, or markers missing or out of order.
        exitedEarly,
    };
    static constexpr std::array<std::pair<Outcome, std::string_view>, 4> outcomeRawValues{{
        {Outcome::completed, "completed"},
        {Outcome::timedOut, "timedOut"},
        {Outcome::outputLimit, "outputLimit"},
        {Outcome::exitedEarly, "exitedEarly"},
    }};
    static std::string_view rawValue(Outcome outcome);
    static std::optional<Outcome> outcomeFromRawValue(std::string_view rawValue);

    Outcome outcome = Outcome::exitedEarly;
    // From just before the launch to the poll that first saw the start marker line; to the end of the trial
    // when no poll saw it.
    double elapsedMilliseconds = 0;
    // The launcher's status; absent for timedOut and outputLimit.
    std::optional<std::int64_t> exitCode;
    // The profiler's rows; empty unless the trial was profiled and completed.
    std::vector<ShellFunctionTiming> functions;
    // A profiled, completed trial whose profiler text holds both "self" and "name".
    bool profileAvailable = false;

    bool operator==(const ShellTrial&) const = default;
};

struct ShellDiagnosisReport {
    ShellTrial baseline;
    // Only when profiling was asked for.
    std::optional<ShellTrial> configured;

    bool operator==(const ShellDiagnosisReport&) const = default;
};

// The diagnoser's own refusals and failures; the sheet words them.
enum class ShellDiagnosisError { consentRequired, launchFailed, invalidDirectory };

class ShellDiagnosisFailure : public std::runtime_error {
public:
    explicit ShellDiagnosisFailure(ShellDiagnosisError error);
    ShellDiagnosisError error() const { return error_; }

private:
    ShellDiagnosisError error_;
};

// Thrown when the caller asked the diagnosis to stop; whatever was measured so far is dropped.
class ShellDiagnosisCancelled : public std::runtime_error {
public:
    ShellDiagnosisCancelled() : std::runtime_error("The shell diagnosis was cancelled.") {}
};

// What one trial runs, worked out before anything starts.
struct ShellTrialSetup {
    static constexpr std::string_view shellPath = "/bin/zsh";
    static constexpr std::string_view folderPrefix = "PulseVorix-shell-";
    static constexpr std::string_view zshenvName = ".zshenv";
    // The private start-up file of a profiled trial: it loads the profiler, then hands start-up over to the
    // measured folder's own files. No line feed after the last line.
    static constexpr std::string_view profilingZshenv = "zmodload zsh/zprof\n"
                                                        "ZDOTDIR=$PV_SOURCE_DIRECTORY\n"
                                                        "unset PV_SOURCE_DIRECTORY\n"
                                                        "if [[ -r \"$ZDOTDIR/.zshenv\" ]]; then source "
                                                        "\"$ZDOTDIR/.zshenv\"; fi";

    // "PV_" and 32 upper-case hexadecimal digits, fresh for every trial.
    std::string marker;
    // "/bin/zsh", the options ("-lic" profiled, "-flic" minimal), the command text.
    std::vector<std::string> arguments;
    // Exactly six entries; nothing of this program's own environment is passed on.
    std::vector<std::string> environment;

    static ShellTrialSetup make(std::string marker, const std::string& privateFolder,
                                const std::string& measuredFolder, bool profile);
    static std::string freshMarker();
    static std::string commandText(std::string_view marker, bool profile);
    std::string readyLine() const { return marker + "_READY"; }
    std::string endLine() const { return marker + "_END"; }
};

class ShellDiagnoser {
public:
    static constexpr double runTimeoutSeconds = 10;
    static constexpr std::size_t readBufferBytes = 8192;
    static constexpr std::size_t outputLimitBytes = 262144;
    static constexpr double pollSeconds = 0.005;

    struct Services {
        std::shared_ptr<ShellLauncher> launcher;
        // sinceBoot() times the trial (it keeps counting across a sleep); sleep() paces the polls.
        std::shared_ptr<WaitingClock> clock;
        // The folder run() measures, asked at each run.
        std::function<std::string()> home;
    };
    // The real launcher, the system's clocks and the user's home folder.
    static Services systemServices();

    explicit ShellDiagnoser(Services services = systemServices());
    ShellDiagnoser(const ShellDiagnoser&) = delete;
    ShellDiagnoser& operator=(const ShellDiagnoser&) = delete;

    // Profiling without consent throws ShellDiagnosisFailure(consentRequired) before anything happens;
    // otherwise measures the home folder with a 10-second limit per trial.
    ShellDiagnosisReport run(bool profileStartup, bool consent, std::stop_token stop = {});

    // The minimal baseline, then the profiled trial when asked for. Throws ShellDiagnosisFailure
    // (invalidDirectory) for a folder that is not an absolute path, (launchFailed) when no shell started;
    // std::system_error when the private folder or its start-up file cannot be written;
    // ShellDiagnosisCancelled when `stop` is requested at the start of a trial, between the trials, before
    // the first poll or during a wait. Calls run one at a time: a later call waits for the earlier one.
    ShellDiagnosisReport measure(const std::string& directory, bool profileStartup, double timeoutSeconds,
                                 std::stop_token stop = {});

    // The limit of one trial in milliseconds: 30,000 above 30 s, the timeout itself from 0.05 s to 30 s,
    // else (NaN included) 50.
    static double timeLimitMilliseconds(double timeoutSeconds);

    // Where the private folders go: $TMPDIR when it is an absolute path, else the system's temporary folder.
    static std::string temporaryFolder();

    // Removes the private folders in `temporary` that trials of this user left behind when the program was
    // killed during one: folders of the prefix, owned by this user, not held by a running trial (each trial
    // holds a lock on its folder) and unchanged for a minute (a folder just made is not locked yet). Every
    // trial calls it first.
    static void removeStaleFolders(const std::string& temporary);
    static constexpr double staleFolderSeconds = 60;

private:
    ShellTrial trial(const std::string& directory, bool profile, double limitMilliseconds,
                     const std::stop_token& stop);

    const Services services_;
    std::mutex mutex_;
    std::condition_variable_any idle_;
    bool busy_ = false;
};

} // namespace pv
