#include "investigations/shell_diagnoser.hpp"

#include "common/descriptor_io.hpp"
#include "common/text.hpp"
#include "common/user_folders.hpp"
#include "common/uuid.hpp"
#include "stores/store_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {
namespace {

constexpr double maximumLimitMilliseconds = 30000;
constexpr double minimumLimitMilliseconds = 50;

std::string_view failureText(ShellDiagnosisError error) {
    switch (error) {
    case ShellDiagnosisError::consentRequired: return "Profiling the shell's start-up needs the user's consent.";
    case ShellDiagnosisError::launchFailed: return "The diagnostic shell could not be started.";
    case ShellDiagnosisError::invalidDirectory: return "The folder to measure is not an absolute path.";
    }
    return "The shell diagnosis failed.";
}

// The trial's private folder: made 0700 in the temporary folder (never through a link of that name, and
// without making any folder above it), removed with whatever the shell left in it on every way out. It is
// locked while it lives, so the clean-up of folders left by a killed program passes it by.
class PrivateFolder {
public:
    explicit PrivateFolder(std::string path) : path_(std::move(path)) {
        if (::mkdir(path_.c_str(), 0700) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot create the folder " + path_);
        // The creation mask may have taken bits away; the folder must be the owner's alone in any case.
        folder_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder_.get() < 0 || ::fchmod(folder_.get(), 0700) != 0 || ::flock(folder_.get(), LOCK_EX) != 0) {
            const int error = errno;
            remove();
            throw std::system_error(error, std::generic_category(), "cannot protect the folder " + path_);
        }
    }
    ~PrivateFolder() { remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    void remove() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string path_;
    Descriptor folder_;
};

struct LineMatch {
    std::size_t start = 0;
    // Just past the line break.
    std::size_t end = 0;
};

// The first occurrence of `line` followed by a line break at or after `from`. The terminal turns each line
// feed into a carriage return and a line feed; both forms count as the same line, which is what searching
// the text with each such pair replaced by a line feed finds.
std::optional<LineMatch> findLine(std::string_view output, std::string_view line, std::size_t from = 0) {
    for (std::size_t at = output.find(line, from); at != std::string_view::npos; at = output.find(line, at + 1)) {
        const std::size_t after = at + line.size();
        if (after < output.size() && output[after] == '\n') return LineMatch{at, after + 1};
        if (after + 1 < output.size() && output[after] == '\r' && output[after + 1] == '\n')
            return LineMatch{at, after + 2};
    }
    return std::nullopt;
}

// The terminal's text as the profiler wrote it: line feeds for its line breaks, valid UTF-8.
std::string plainText(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text.push_back(raw[i]);
    }
    return text::validUtf8(text);
}

std::vector<const char*> nullTerminated(const std::vector<std::string>& entries) {
    std::vector<const char*> list;
    list.reserve(entries.size() + 1);
    for (const std::string& entry : entries)
        list.push_back(entry.c_str());
    list.push_back(nullptr);
    return list;
}

} // namespace

std::string_view ShellTrial::rawValue(Outcome outcome) {
    for (const auto& [value, raw] : outcomeRawValues)
        if (value == outcome) return raw;
    return {};
}

std::optional<ShellTrial::Outcome> ShellTrial::outcomeFromRawValue(std::string_view rawValue) {
    for (const auto& [value, raw] : outcomeRawValues)
        if (raw == rawValue) return value;
    return std::nullopt;
}

ShellDiagnosisFailure::ShellDiagnosisFailure(ShellDiagnosisError error)
    : std::runtime_error(std::string(failureText(error))), error_(error) {}

std::string ShellTrialSetup::freshMarker() {
    std::string marker = "PV_" + randomUUID();
    marker.erase(std::remove(marker.begin(), marker.end(), '-'), marker.end());
    return marker;
}

std::string ShellTrialSetup::commandText(std::string_view marker, bool profile) {
    std::string command = "builtin print -r -- '";
    command.append(marker).append("_READY'; ");
    if (profile) command.append("builtin zprof; ");
    command.append("builtin print -r -- '").append(marker);
    command.append("_END'; builtin unset HISTFILE; builtin unsetopt RCS; builtin exit");
    return command;
}

ShellTrialSetup ShellTrialSetup::make(std::string marker, const std::string& privateFolder,
                                      const std::string& measuredFolder, bool profile) {
    ShellTrialSetup setup;
    setup.arguments = {std::string(shellPath), profile ? "-lic" : "-flic", commandText(marker, profile)};
    setup.environment = {
        "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
        "TERM=xterm-256color",
        "LANG=C",
        "LC_ALL=C",
        "ZDOTDIR=" + privateFolder,
        "PV_SOURCE_DIRECTORY=" + measuredFolder,
    };
    setup.marker = std::move(marker);
    return setup;
}

ShellDiagnoser::Services ShellDiagnoser::systemServices() {
    return {ShellLauncher::native(), Clock::system(), [] { return UserFolders::home(); }};
}

ShellDiagnoser::ShellDiagnoser(Services services) : services_(std::move(services)) {}

double ShellDiagnoser::timeLimitMilliseconds(double timeoutSeconds) {
    if (timeoutSeconds > maximumLimitMilliseconds / 1000) return maximumLimitMilliseconds;
    if (timeoutSeconds >= minimumLimitMilliseconds / 1000) return timeoutSeconds * 1000;
    return minimumLimitMilliseconds;
}

std::string ShellDiagnoser::temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && folder[0] == '/') return folder;
    return "/tmp";
}

void ShellDiagnoser::removeStaleFolders(const std::string& temporary) {
    const Descriptor parent(::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return;
    DIR* listing = ::fdopendir(::dup(parent.get()));
    if (listing == nullptr) return;
    std::vector<std::string> stale;
    const double now = static_cast<double>(::time(nullptr));
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(ShellTrialSetup::folderPrefix)) continue;
        // Opened without following a link, and judged by what was opened.
        const Descriptor folder(::openat(parent.get(), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid()) continue;
        if (now - static_cast<double>(info.st_mtim.tv_sec) < staleFolderSeconds) continue;
        // A running trial holds its folder's lock.
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;
        stale.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : stale) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(temporary) / name, ignored);
    }
}

ShellDiagnosisReport ShellDiagnoser::run(bool profileStartup, bool consent, std::stop_token stop) {
    if (profileStartup && !consent) throw ShellDiagnosisFailure(ShellDiagnosisError::consentRequired);
    return measure(services_.home(), profileStartup, runTimeoutSeconds, std::move(stop));
}

ShellDiagnosisReport ShellDiagnoser::measure(const std::string& directory, bool profileStartup, double timeoutSeconds,
                                             std::stop_token stop) {
    if (!directory.starts_with('/')) throw ShellDiagnosisFailure(ShellDiagnosisError::invalidDirectory);

    // One diagnosis at a time: two shells measured side by side would slow each other down.
    {
        std::unique_lock lock(mutex_);
        if (!idle_.wait(lock, stop, [this] { return !busy_; })) throw ShellDiagnosisCancelled();
        busy_ = true;
    }
    struct Release {
        ShellDiagnoser& diagnoser;
        ~Release() {
            {
                std::lock_guard lock(diagnoser.mutex_);
                diagnoser.busy_ = false;
            }
            diagnoser.idle_.notify_one();
        }
    } release{*this};

    const double limit = timeLimitMilliseconds(timeoutSeconds);
    ShellDiagnosisReport report{trial(directory, false, limit, stop), std::nullopt};
    if (stop.stop_requested()) throw ShellDiagnosisCancelled();
    if (profileStartup) report.configured = trial(directory, true, limit, stop);
    return report;
}

ShellTrial ShellDiagnoser::trial(const std::string& directory, bool profile, double limitMilliseconds,
                                 const std::stop_token& stop) {
    if (stop.stop_requested()) throw ShellDiagnosisCancelled();

    removeStaleFolders(temporaryFolder());
    // Declared in the reverse order of their clean-up: the shell goes first, then the strings, then the folder.
    const PrivateFolder folder(temporaryFolder() + "/" + std::string(ShellTrialSetup::folderPrefix) + randomUUID());
    const ShellTrialSetup setup = ShellTrialSetup::make(ShellTrialSetup::freshMarker(), folder.path(), directory, profile);
    if (profile)
        StoreFile::write(ShellTrialSetup::profilingZshenv,
                         std::filesystem::path(folder.path()) / ShellTrialSetup::zshenvName);
    const std::vector<const char*> arguments = nullTerminated(setup.arguments);
    const std::vector<const char*> environment = nullTerminated(setup.environment);
    const std::string readyLine = setup.readyLine();
    const std::string endLine = setup.endLine();

    const WaitingClock& clock = *services_.clock;
    const double started = clock.sinceBoot();
    const auto elapsed = [&] { return (clock.sinceBoot() - started) * 1000; };
    const std::unique_ptr<ShellLauncher::Session> shell =
        services_.launcher->start(arguments.data(), environment.data(), directory.c_str());
    if (!shell) throw ShellDiagnosisFailure(ShellDiagnosisError::launchFailed);

    std::string output;
    std::vector<char> buffer(readBufferBytes);
    std::int32_t status = 0;
    std::optional<double> readyAt;
    std::size_t searchedUpTo = 0;
    ShellTrial trial;
    bool exited = false;
    if (stop.stop_requested()) throw ShellDiagnosisCancelled();

    for (;;) {
        output.append(buffer.data(), shell->read(buffer.data(), buffer.size()));
        const double now = elapsed();
        if (!readyAt) {
            // Only the part not searched yet, with room for a marker that straddles two reads.
            const std::size_t overlap = readyLine.size() + 2;
            if (findLine(output, readyLine, searchedUpTo > overlap ? searchedUpTo - overlap : 0))
                readyAt = now;
            searchedUpTo = output.size();
        }
        if (output.size() > outputLimitBytes) {
            trial.outcome = ShellTrial::Outcome::outputLimit;
            break;
        }
        if (now >= limitMilliseconds) {
            trial.outcome = ShellTrial::Outcome::timedOut;
            break;
        }
        if (!shell->status(status)) {
            if (!services_.clock->sleep(pollSeconds, stop) || stop.stop_requested()) throw ShellDiagnosisCancelled();
            continue;
        }
        // The shell has ended: what it wrote last is still in the terminal.
        while (output.size() <= outputLimitBytes) {
            const std::size_t read = shell->read(buffer.data(), buffer.size());
            if (read == 0) break;
            output.append(buffer.data(), read);
        }
        trial.outcome = output.size() > outputLimitBytes ? ShellTrial::Outcome::outputLimit
                                                         : ShellTrial::Outcome::exitedEarly;
        exited = trial.outcome == ShellTrial::Outcome::exitedEarly;
        break;
    }

    // Judged on the whole output: the start marker line, then the end marker line.
    const auto ready = findLine(output, readyLine);
    const auto end = findLine(output, endLine);
    std::optional<std::string> profilerText;
    if (ready && end && end->start >= ready->end) {
        if (exited && status == 0) trial.outcome = ShellTrial::Outcome::completed;
        profilerText = plainText(std::string_view(output).substr(ready->end, end->start - ready->end));
    }
    trial.elapsedMilliseconds = readyAt ? *readyAt : elapsed();
    if (trial.outcome != ShellTrial::Outcome::timedOut && trial.outcome != ShellTrial::Outcome::outputLimit)
        trial.exitCode = status;
    if (profile && trial.outcome == ShellTrial::Outcome::completed && profilerText) {
        trial.functions = ShellProfileParser::parse(*profilerText);
        trial.profileAvailable = profilerText->find("self") != std::string::npos &&
                                 profilerText->find("name") != std::string::npos;
    }
    return trial;
}

} // namespace pv
