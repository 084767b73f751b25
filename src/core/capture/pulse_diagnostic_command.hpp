#pragma once

#include "capture/diagnostic_capture_options.hpp"
#include "common/clock.hpp"
#include "records/diagnostic_capture.hpp"
#include "sampling/workload_sampler.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct RootCauseAnalysis;
struct ForegroundEvidence;

// The headless mode "--capture-diagnostic": records one timed capture of this machine without any window,
// writes it as JSON to a new file readable by its owner only and prints a short summary.
class PulseDiagnosticCommand {
public:
    // Waits until the capture clock's uptime reaches the given time; throws Failure when the wait fails.
    using SleepUntil = std::function<void(double uptime)>;
    // The system's wait, on CLOCK_MONOTONIC.
    static void sleepUntilUptime(double uptime);

    static constexpr std::string_view failurePrefix = "Capture failed: ";
    // In place of the workload lines when no workload has a processor rate to be ranked by (a rate needs two
    // passes).
    static constexpr std::string_view tooFewObservations =
        "Too few observations to name workloads: processor rates need at least two passes.";

    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // The exit status: 0 (help, or capture written), 1 (the capture failed) or 2 (arguments refused or the
    // output path taken). Its texts are written to standard output or error before it returns.
    static int run(std::span<const std::string_view> arguments);

    // The recording itself: one pass at once, then one pass 2 s after the previous one was recorded, until
    // a pass is recorded at or after the deadline. The clock dates the capture, and its passes are spaced
    // on its uptime.
    static DiagnosticCapture capture(const DiagnosticCaptureOptions& options,
                                     const std::optional<ForegroundEvidence>& foreground);
    static DiagnosticCapture capture(const DiagnosticCaptureOptions& options,
                                     const std::optional<ForegroundEvidence>& foreground,
                                     std::shared_ptr<const Clock> clock, const SleepUntil& sleepUntil);
    // The same over the given sampler sources (their clock dates the capture). The capture names the
    // applications the desktop runs by looking up the entry files of the desktop ids it meets, so its
    // sources carry no applications index.
    static DiagnosticCapture capture(const DiagnosticCaptureOptions& options,
                                     const std::optional<ForegroundEvidence>& foreground,
                                     WorkloadSampler::Sources sources, const SleepUntil& sleepUntil);

    // The capture's JSON, written to a file that must not exist yet (never replacing one, never following a
    // link), mode 0600. The file appears whole under its name or not at all.
    static void writeNewFile(const std::filesystem::path& path, const std::string& bytes);

    // The same file in two steps: prepare() before the recording opens the folder, checks that it can hold
    // the name and makes the file there (still unnamed), throwing Failure with the message the write would
    // give; write() at the end fills it and gives it its name. Either step throws Failure.
    class NewFile {
    public:
        static NewFile prepare(const std::filesystem::path& path);
        void write(const std::string& bytes);

        NewFile(NewFile&& other) noexcept;
        NewFile& operator=(NewFile&&) = delete;
        ~NewFile();

    private:
        NewFile() = default;
        void stage();
        void discard();

        std::filesystem::path path_;
        std::string name_;
        int dir_ = -1;  // the folder, open
        int file_ = -1; // the file being made, open
        std::string staged_; // a named temporary, only where the file system has no unnamed files
        bool named_ = false;
    };

    // The summary printed after a successful capture, one line each.
    static std::vector<std::string> summaryLines(const DiagnosticCapture& capture,
                                                 const RootCauseAnalysis& analysis);
};

} // namespace pv
