#include "capture/pulse_diagnostic_command.hpp"

#include "common/command_line.hpp"
#include "common/descriptor_io.hpp"
#include "common/display_format.hpp"
#include "common/json.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/root_cause_analysis.hpp"
#include "evidence/snapshot_evidence_builder.hpp"
#include "platform/frontmost_application.hpp"
#include "records/incident_evidence.hpp"
#include "sampling/workload_sampler.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pv {
namespace {

// Texts go out as raw bytes in one piece, straight to the descriptor.
int finish(int fd, std::string_view text, int status) {
    writeAll(fd, text);
    return status;
}

std::string percentText(std::optional<double> value) {
    return value ? fmt::format("{:.0f}%", *value) : std::string("unavailable");
}

// The application in front when the command starts, when the display can name one.
std::optional<ForegroundEvidence> currentForeground() {
    const auto app = FrontmostApplication::current();
    if (!app || app->name.empty()) return std::nullopt;
    return ForegroundEvidence(app->name,
                              app->bundleID ? std::optional<std::string_view>(*app->bundleID) : std::nullopt,
                              Date::now());
}

} // namespace

void PulseDiagnosticCommand::sleepUntilUptime(double uptime) {
    timespec next{};
    next.tv_sec = static_cast<time_t>(uptime);
    next.tv_nsec = static_cast<long>((uptime - static_cast<double>(next.tv_sec)) * 1e9);
    if (next.tv_nsec >= 1'000'000'000) {
        next.tv_sec += 1;
        next.tv_nsec -= 1'000'000'000;
    }
    int error;
    while ((error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr)) == EINTR) {
    }
    if (error != 0) throw Failure(fmt::format("the wait between samples failed: {}", std::strerror(error)));
}

DiagnosticCapture PulseDiagnosticCommand::capture(const DiagnosticCaptureOptions& options,
                                                  const std::optional<ForegroundEvidence>& foreground) {
    return capture(options, foreground, Clock::system(), sleepUntilUptime);
}

DiagnosticCapture PulseDiagnosticCommand::capture(const DiagnosticCaptureOptions& options,
                                                  const std::optional<ForegroundEvidence>& foreground,
                                                  std::shared_ptr<const Clock> clock,
                                                  const SleepUntil& sleepUntil) {
    WorkloadSampler::Sources sources;
    sources.clock = std::move(clock);
    sources.entryFiles = std::make_shared<DesktopEntryFiles>();
    return capture(options, foreground, std::move(sources), sleepUntil);
}

DiagnosticCapture PulseDiagnosticCommand::capture(const DiagnosticCaptureOptions& options,
                                                  const std::optional<ForegroundEvidence>& foreground,
                                                  WorkloadSampler::Sources sources, const SleepUntil& sleepUntil) {
    const std::shared_ptr<const Clock> clock = sources.clock;
    WorkloadSampler sampler(std::move(sources));
    SnapshotEvidenceBuilder builder;
    const Date startedAt = clock->now();
    const double deadline = clock->uptime() + options.duration;

    std::vector<SystemSample> samples;
    std::int64_t readable = 0, unavailable = 0;
    for (;;) {
        const LiveSnapshot snapshot = options.selectedSameUserPIDs
                                          ? sampler.sampleSelected(*options.selectedSameUserPIDs)
                                          : sampler.sample(false);
        readable += static_cast<std::int64_t>(snapshot.processes().size());
        unavailable += snapshot.unavailableProcesses();
        samples.push_back(builder.sample(snapshot, foreground, std::nullopt, clock->uptime()));

        // A slow pass leaves fewer passes in the same time, never a shorter capture.
        const double now = clock->uptime();
        if (now >= deadline) break;
        // The next pass starts 2 s after this one was recorded.
        sleepUntil(now + 2);
    }

    DiagnosticProcessScope scope;
    if (options.selectedSameUserPIDs) {
        scope.coverage = DiagnosticProcessScope::Coverage::selectedSameUserPIDs;
        scope.selectedPIDCount = static_cast<std::int64_t>(options.selectedSameUserPIDs->size());
        scope.statement = std::string(DiagnosticProcessScope::selectedSameUserPIDsStatement);
    } else {
        scope.coverage = DiagnosticProcessScope::Coverage::systemProcessEnumeration;
        scope.statement = std::string(DiagnosticProcessScope::systemProcessEnumerationStatement);
    }
    scope.readableProcessSamples = readable;
    scope.unavailableProcessSamples = unavailable;
    return DiagnosticCapture{.startedAt = startedAt,
                             .endedAt = clock->now(),
                             .samples = std::move(samples),
                             .isFixture = false,
                             .marker = std::nullopt,
                             .followUp = std::nullopt,
                             .processScope = std::move(scope)};
}

namespace {

PulseDiagnosticCommand::Failure fileFailure(const std::filesystem::path& path, std::string_view step, int error) {
    return PulseDiagnosticCommand::Failure(
        fmt::format("could not {} \"{}\": {}", step, CommandLine::shownArgument(path.string()), std::strerror(error)));
}

} // namespace

PulseDiagnosticCommand::NewFile PulseDiagnosticCommand::NewFile::prepare(const std::filesystem::path& path) {
    NewFile out;
    out.path_ = path;
    out.name_ = path.filename().string();
    if (out.name_.empty() || out.name_ == "." || out.name_ == "..") throw fileFailure(path, "create", EISDIR);
    // Every step works on descriptors or relative to the folder's descriptor, so no step follows a link
    // that someone slips in under the path while the capture runs.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    out.dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (out.dir_ < 0) throw fileFailure(path, "create", errno);
    // The name itself is only given at the end; a name the folder cannot hold is refused now.
    const long longest = ::fpathconf(out.dir_, _PC_NAME_MAX);
    if (longest > 0 && out.name_.size() > static_cast<std::size_t>(longest))
        throw fileFailure(path, "create", ENAMETOOLONG);

    // The file is written unnamed and gets its name only once it is whole: a kill in between leaves
    // nothing behind, so the path is never blocked by an empty or half-written capture.
    out.file_ = ::openat(out.dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (out.file_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named temporary proves the folder takes new files, and is
        // made again when the capture is written, so none is left behind by a capture killed meanwhile.
        out.named_ = true;
        out.stage();
        out.discard();
        return out;
    }
    if (out.file_ < 0) throw fileFailure(path, "create", errno);
    return out;
}

void PulseDiagnosticCommand::NewFile::stage() {
    for (int attempt = 0; attempt < 100 && file_ < 0; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        staged_ = fmt::format(".{}.tmp-{}-{}", name_, ::getpid(), (now.tv_nsec + attempt) % 1000000);
        file_ = ::openat(dir_, staged_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file_ < 0 && errno != EEXIST) break;
    }
    if (file_ < 0) {
        const int error = errno;
        staged_.clear();
        throw fileFailure(path_, "create", error);
    }
}

void PulseDiagnosticCommand::NewFile::discard() {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    if (!staged_.empty()) ::unlinkat(dir_, staged_.c_str(), 0);
    staged_.clear();
}

void PulseDiagnosticCommand::NewFile::write(const std::string& bytes) {
    if (named_) stage();
    // Set on the descriptor, so an unusual umask or file system cannot leave it wider.
    if (::fchmod(file_, 0600) != 0 || !writeAll(file_, bytes) || ::fsync(file_) != 0) {
        const int error = errno;
        discard();
        throw fileFailure(path_, "write", error);
    }
    // Linking never replaces an entry: an existing file, folder or link at the name fails with EEXIST.
    const int linked = staged_.empty()
                           ? ::linkat(AT_FDCWD, fmt::format("/proc/self/fd/{}", file_).c_str(), dir_,
                                      name_.c_str(), AT_SYMLINK_FOLLOW)
                           : ::linkat(dir_, staged_.c_str(), dir_, name_.c_str(), 0);
    const int linkError = errno;
    discard();
    if (linked != 0) throw fileFailure(path_, "create", linkError);
    // The new name itself must survive a power loss; some file systems cannot flush a folder at all.
    if (::fsync(dir_) != 0 && errno != EINVAL && errno != EROFS) throw fileFailure(path_, "write", errno);
}

PulseDiagnosticCommand::NewFile::NewFile(NewFile&& other) noexcept
    : path_(std::move(other.path_)), name_(std::move(other.name_)), dir_(std::exchange(other.dir_, -1)),
      file_(std::exchange(other.file_, -1)), staged_(std::exchange(other.staged_, {})), named_(other.named_) {}

PulseDiagnosticCommand::NewFile::~NewFile() {
    discard();
    if (dir_ >= 0) ::close(dir_);
}

void PulseDiagnosticCommand::writeNewFile(const std::filesystem::path& path, const std::string& bytes) {
    NewFile::prepare(path).write(bytes);
}

std::vector<std::string> PulseDiagnosticCommand::summaryLines(const DiagnosticCapture& capture,
                                                              const RootCauseAnalysis& analysis) {
    std::vector<std::string> lines;
    lines.push_back(
        "PulseVorix native diagnostic captured " + display::counted(capture.samples.size(), "observation", "observations"));
    lines.push_back(capture.processScope ? capture.processScope->statement : std::string());
    lines.push_back(analysis.headline());
    // Workload lines come from the samples' incident evidence; when none of its workloads carries a processor
    // rate, every line would read "CPU rate unavailable" and the ranking would say nothing.
    bool workloads = false, rated = false;
    for (const SystemSample& sample : capture.samples) {
        if (!sample.incident) continue;
        for (const WorkloadEvidence& workload : sample.incident->workloads) {
            workloads = true;
            rated = rated || workload.cpuCores.has_value();
        }
    }
    if (workloads && !rated && !analysis.contributors.empty()) {
        lines.emplace_back(tooFewObservations);
    } else {
        for (const auto& contributor : analysis.contributors)
            lines.push_back(contributor);
    }
    if (!capture.samples.empty() && capture.samples.back().incident &&
        capture.samples.back().incident->hardware) {
        const HardwareEvidence& hardware = *capture.samples.back().incident->hardware;
        if (hardware.fans) {
            for (const auto& fan : *hardware.fans) {
                const auto fraction = fan.fractionOfMaximum();
                lines.push_back(
                    fmt::format("{}: {}; fraction of maximum {}", fan.name,
                                fan.rpm ? fmt::format("{:.0f} RPM", *fan.rpm) : std::string("unavailable"),
                                percentText(fraction ? std::optional(*fraction * 100) : std::nullopt)));
            }
        }
        lines.push_back("GPU device activity: " + percentText(hardware.gpuUtilizationPercent));
    }
    return lines;
}

int PulseDiagnosticCommand::run(std::span<const std::string_view> arguments) {
    if (DiagnosticCaptureOptions::isHelpRequest(arguments))
        return finish(STDOUT_FILENO, DiagnosticCaptureOptions::usage, 0);
    const auto options = DiagnosticCaptureOptions::read(arguments);
    if (!options)
        return finish(STDERR_FILENO,
                      CommandLine::errorLine(options.error()) + std::string(DiagnosticCaptureOptions::usage),
                      2);
    // A process that is not there would leave a capture of nothing that looks like a quiet one.
    if (options->selectedSameUserPIDs)
        for (const std::int32_t pid : *options->selectedSameUserPIDs)
            if (::kill(pid, 0) != 0 && errno == ESRCH)
                return finish(STDERR_FILENO,
                              CommandLine::errorLine("no process has the id " + std::to_string(pid)), 2);
    struct stat existing {};
    if (::lstat(options->outputPath.c_str(), &existing) == 0)
        return finish(STDERR_FILENO, DiagnosticCaptureOptions::outputExists, 2);

    std::optional<ForegroundEvidence> foreground;
    if (!options->selectedSameUserPIDs) foreground = currentForeground();

    // The capture is background work: it yields to what the user is doing, as a utility task would.
    ::setpriority(PRIO_PROCESS, 0, 5);
    try {
        // A name that cannot be made fails before the first pass, not after the whole recording.
        NewFile output = NewFile::prepare(options->outputPath);
        const DiagnosticCapture recorded = capture(*options, foreground);
        output.write(json::write(recorded.toJson()));
        const DiagnosticReport report = DiagnosticEngine().analyze(recorded);
        std::string out;
        for (const auto& line : summaryLines(recorded, report.rootCauseAnalysis()))
            out += line + '\n';
        return finish(STDOUT_FILENO, out, 0);
    } catch (const std::exception& e) {
        return finish(STDERR_FILENO, std::string(failurePrefix) + e.what() + "\n", 1);
    }
}

} // namespace pv
