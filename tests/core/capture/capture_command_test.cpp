#include "capture/diagnostic_capture_options.hpp"
#include "capture/pulse_diagnostic_command.hpp"
#include "command_run.hpp"
#include "private_mount.hpp"
#include "common/command_line.hpp"
#include "common/json.hpp"
#include "diagnosis/root_cause_analysis.hpp"
#include "records/diagnostic_capture.hpp"
#include "records/incident_evidence.hpp"
#include "platform/desktop_entry_files.hpp"
#include "sampling_fixtures.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::runCommand;

const std::string executable = PV_PULSEVORIX_EXECUTABLE;

class CaptureCommand : public ::testing::Test {
protected:
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::stringstream s(text);
        for (std::string line; std::getline(s, line);)
            out.push_back(line);
        return out;
    }

    const test::TempFolder temp{"pv-capture"};
    const fs::path folder = temp.path();
};

TEST_F(CaptureCommand, ArgumentStageStreamsAndStatuses) {
    const std::string usage(DiagnosticCaptureOptions::usage);
    auto help = runCommand(executable, {"--capture-diagnostic", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage);
    EXPECT_EQ(help.err, "");

    // One line naming what is wrong, then the usage.
    for (const auto& [refused, reason] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--capture-diagnostic"}, "the duration and the output path are missing"},
             {{"--capture-diagnostic", "--help", "x"}, "'--help' is not a duration in seconds"},
             {{"--capture-diagnostic", "2", "out.json"}, "the duration '2' is outside 3..120 seconds"},
             {{"--capture-diagnostic", "5", "out.json", "--pid", "0"},
              "'0' is not a process id (a whole number above 0)"},
             {{"--capture-diagnostic", "5", "out.json", "stray"}, "unexpected argument 'stray'"},
         }) {
        auto r = runCommand(executable, refused, {}, folder);
        EXPECT_EQ(r.status, 2) << reason;
        EXPECT_EQ(r.err, "pulsevorix: " + reason + "\n" + usage);
        EXPECT_EQ(r.out, "");
    }
    // A process that is not there is refused before anything is recorded (the largest id is far above
    // the kernel's pid_max).
    auto gone =
        runCommand(executable, {"--capture-diagnostic", "3", "out.json", "--pid", "2147483647"}, {}, folder);
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(gone.err, "pulsevorix: no process has the id 2147483647\n");
    EXPECT_EQ(gone.out, "");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(CaptureCommand, AnExistingPathIsNeverTouched) {
    std::ofstream(folder / "taken.json") << "mine";
    fs::create_directory(folder / "folder.json");
    fs::create_symlink(folder / "nowhere", folder / "dangling.json");
    for (const char* name : {"taken.json", "folder.json", "dangling.json"}) {
        auto r = runCommand(executable, {"--capture-diagnostic", "3", (folder / name).string()});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err, "Output already exists; choose a new path.\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read(folder / "taken.json"), "mine");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST_F(CaptureCommand, DispatchOrderOfTheEntryPoint) {
    const std::string pidMessage(DiagnosticCaptureOptions::pidOutsideCapture);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--pid", "12"},
          {"--check-ui-resources", "--pid=3"},
          {"x", "--capture-diagnostic", "3", "f.json", "--pid", "4"}}) {
        auto r = runCommand(executable, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, pidMessage);
        EXPECT_EQ(r.out, "");
    }
    // The hook word counts only first; first, it wins over a process-id option and stays silent.
    auto hook = runCommand(executable, {"--agent-hook", "--pid", "5"}, "{}");
    EXPECT_EQ(hook.status, 0);
    EXPECT_EQ(hook.err, "");
}

// The built program on this machine, whatever its load: a slow pass leaves fewer passes in the same time.
TEST_F(CaptureCommand, RecordsToAPrivateFileAndSummarises) {
    const fs::path output = folder / "capture.json";
    auto r = runCommand(executable, {"--capture-diagnostic", "3", "capture.json"}, {}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string text = read(output);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(text.starts_with("{\"endedAt\":"));
    const auto capture = json::decode<DiagnosticCapture>(json::parse(text));
    // One pass at least; on a loaded machine (or under the sanitizers) a slow pass may leave no room for
    // a second one before the deadline.
    ASSERT_GE(capture.samples.size(), 1u);
    EXPECT_LE(capture.samples.size(), 3u);
    EXPECT_FALSE(capture.isFixture);
    EXPECT_FALSE(capture.marker);
    EXPECT_FALSE(capture.followUp);
    EXPECT_GE(capture.duration(), 2.9); // the wall clock may be slewed a little while it runs
    ASSERT_TRUE(capture.processScope);
    EXPECT_EQ(capture.processScope->coverage, DiagnosticProcessScope::Coverage::systemProcessEnumeration);
    EXPECT_FALSE(capture.processScope->selectedPIDCount);
    EXPECT_GT(capture.processScope->readableProcessSamples, 0);
    for (const auto& sample : capture.samples) {
        EXPECT_GE(sample.timestamp, capture.startedAt);
        EXPECT_LE(sample.timestamp, capture.endedAt);
        EXPECT_TRUE(sample.incident);
    }
    if (capture.samples.size() > 1) {
        EXPECT_TRUE(capture.samples[1].usedCPUCores);
    }

    const auto printed = lines(r.out);
    ASSERT_GE(printed.size(), 3u);
    EXPECT_EQ(printed[0], "PulseVorix native diagnostic captured " + std::to_string(capture.samples.size()) +
                              " observations");
    EXPECT_EQ(printed[1], DiagnosticProcessScope::systemProcessEnumerationStatement);
    EXPECT_EQ(printed[2], RootCauseAnalysis::analyze(capture).headline());
    EXPECT_EQ(printed, PulseDiagnosticCommand::summaryLines(capture, RootCauseAnalysis::analyze(capture)));
}

// Virtual time: a pass takes no time and a wait ends `lateness` seconds after its goal, as on a machine too
// busy to wake the capture on time. Each wait also lets a little real time pass, so the kernel's processor
// counters move between passes.
struct VirtualCaptureClock {
    double lateness = 0;
    std::vector<double> passesAt;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReference(700'000'500), 500, 500);

    PulseDiagnosticCommand::SleepUntil sleepUntil() {
        return [this](double until) {
            EXPECT_GT(until, clock->uptime());
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            clock->advance(until + lateness - clock->uptime());
        };
    }
};

TEST(CaptureLoop, PassesEveryTwoSecondsUntilOneIsRecordedAtTheDeadline) {
    struct Case {
        double duration, lateness;
        std::size_t passes;
        double length; // from the start to the end, virtual seconds
    };
    const Case cases[] = {
        {3, 0, 3, 4},         // 0, 2, 4
        {4, 0, 3, 4},         // 0, 2, 4: the pass at the deadline is the last
        {3, 1.5, 2, 3.5},     // 0, 3.5: a late wake leaves fewer passes, never a shorter capture
        {10, 0.25, 6, 11.25}, // 0, 2.25, 4.5, 6.75, 9, 11.25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration + c.lateness / 10);
        VirtualCaptureClock virtualClock;
        virtualClock.lateness = c.lateness;
        const auto options = DiagnosticCaptureOptions::parse(std::vector<std::string_view>{
            "--capture-diagnostic", std::to_string(static_cast<int>(c.duration)), "out.json"});
        ASSERT_TRUE(options);
        const DiagnosticCapture capture =
            PulseDiagnosticCommand::capture(*options, std::nullopt, virtualClock.clock, virtualClock.sleepUntil());
        EXPECT_EQ(capture.samples.size(), c.passes);
        EXPECT_DOUBLE_EQ(capture.duration(), c.length);
        EXPECT_EQ(capture.startedAt, Date::fromReference(700'000'500));
        EXPECT_EQ(capture.samples.front().timestamp, capture.startedAt);
        EXPECT_EQ(capture.samples.back().timestamp, capture.endedAt);
        // The first pass has no earlier one to measure processor use against; the later ones do.
        EXPECT_FALSE(capture.samples.front().usedCPUCores);
        EXPECT_TRUE(capture.samples.back().usedCPUCores);
    }
}

// Processes that end during the capture count as unavailable (the sampler's tests); one that is already gone
// when the capture starts is refused before anything is recorded.
TEST_F(CaptureCommand, SelectedProcessesAreReadAndOneAlreadyGoneIsRefused) {
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        ::pause();
        ::_exit(0);
    }
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);

    const fs::path output = folder / "selected.json";
    auto gone = runCommand(executable, {"--capture-diagnostic", "3", output.string(), "--pid", std::to_string(sleeper),
                                        "--pid", std::to_string(ended)});
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(gone.err, "pulsevorix: no process has the id " + std::to_string(ended) + "\n");
    EXPECT_FALSE(fs::exists(output));

    auto r = runCommand(executable, {"--capture-diagnostic", "3", output.string(), "--pid", std::to_string(sleeper),
                                     "--pid", std::to_string(::getpid())});
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
    ASSERT_EQ(r.status, 0) << r.err;

    const auto capture = json::decode<DiagnosticCapture>(json::parse(read(output)));
    ASSERT_TRUE(capture.processScope);
    EXPECT_EQ(capture.processScope->coverage, DiagnosticProcessScope::Coverage::selectedSameUserPIDs);
    EXPECT_EQ(capture.processScope->selectedPIDCount, 2);
    const auto passes = static_cast<std::int64_t>(capture.samples.size());
    EXPECT_EQ(capture.processScope->readableProcessSamples, 2 * passes);
    EXPECT_EQ(capture.processScope->unavailableProcessSamples, 0);
    for (const auto& sample : capture.samples) {
        ASSERT_TRUE(sample.incident);
        EXPECT_FALSE(sample.incident->foreground);
    }
    EXPECT_EQ(lines(r.out).at(1), DiagnosticProcessScope::selectedSameUserPIDsStatement);
}

// A path whose name cannot be made fails before the first pass, with the message the write at the end would
// give, instead of after the whole recording: each run below asks for 120 s and would take that long if it
// recorded.
TEST_F(CaptureCommand, APathThatCannotBeMadeFailsBeforeRecording) {
    const auto failsAtOnce = [](const fs::path& output) {
        const auto started = std::chrono::steady_clock::now();
        auto r = runCommand(executable, {"--capture-diagnostic", "120", output.string()});
        const bool early = std::chrono::steady_clock::now() - started < std::chrono::seconds(60);
        return r.status == 1 && r.out.empty() && early &&
               r.err.starts_with("Capture failed: could not create \"" + CommandLine::shownArgument(output.string()) +
                                 "\": ") &&
               r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1 && r.err.size() < 512 &&
               std::all_of(r.err.begin(), r.err.end() - 1,
                           [](char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f; });
    };
    // The path is the user's (or a script's): a terminal escape, a direction override and a bell in it are
    // written escaped, and a very long one is cut, as the unknown-option line does.
    const fs::path missing = folder / "missing" / "capture.json";
    const fs::path tooLong = folder / (std::string(300, 'n') + ".json");
    const fs::path hostile = folder / "missing" / "\x1b[2J\u202Enosj.\x07.json";
    const fs::path huge = folder / "missing" / std::string(100 * 1024, 'h');
    for (const auto& output : {missing, tooLong, hostile, huge}) {
        EXPECT_TRUE(failsAtOnce(output)) << CommandLine::shownArgument(output.string());
        EXPECT_THROW(PulseDiagnosticCommand::NewFile::prepare(output), PulseDiagnosticCommand::Failure);
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(fs::is_empty(folder));

    // A read-only folder (a read-only file system, which binds root too).
    const fs::path readOnly = folder / "read-only";
    fs::create_directory(readOnly);
    const int result = test::runInPrivateMount(readOnly, "ro", [&] {
        try {
            PulseDiagnosticCommand::NewFile::prepare(readOnly / "capture.json");
            return 1;
        } catch (const PulseDiagnosticCommand::Failure&) {
        }
        return failsAtOnce(readOnly / "capture.json") ? 0 : 2;
    });
    if (result == test::privateMountUnavailable) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0);
}

// Preparing holds the file unnamed: until the capture is written nothing appears at the path, and a file
// that takes the name meanwhile is left alone.
TEST_F(CaptureCommand, APreparedFileGetsItsNameOnlyWhenWritten) {
    auto prepared = PulseDiagnosticCommand::NewFile::prepare(folder / "later.json");
    EXPECT_TRUE(fs::is_empty(folder));
    prepared.write("{}");
    EXPECT_EQ(read(folder / "later.json"), "{}");

    auto raced = PulseDiagnosticCommand::NewFile::prepare(folder / "raced.json");
    std::ofstream(folder / "raced.json") << "theirs";
    EXPECT_THROW(raced.write("{}"), PulseDiagnosticCommand::Failure);
    EXPECT_EQ(read(folder / "raced.json"), "theirs");
}

TEST_F(CaptureCommand, TheFileIsWrittenUnderItsNameWholeAndPrivate) {
    const mode_t previous = ::umask(0); // a permissive umask must not widen the file
    PulseDiagnosticCommand::writeNewFile(folder / "a.json", "{\"x\":1}");
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::lstat((folder / "a.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(read(folder / "a.json"), "{\"x\":1}");
    // Nothing else is left in the folder: the file was staged unnamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A link slipped in under the name while the capture ran is neither followed nor replaced: its target keeps
// its bytes and its mode.
TEST_F(CaptureCommand, ANameTakenDuringTheCaptureIsLeftAlone) {
    std::ofstream(folder / "target") << "theirs";
    ::chmod((folder / "target").c_str(), 0644);
    fs::create_symlink(folder / "target", folder / "link.json");
    fs::create_symlink(folder / "nowhere", folder / "dangling.json");
    std::ofstream(folder / "taken.json") << "mine";
    for (const char* name : {"link.json", "dangling.json", "taken.json"}) {
        try {
            PulseDiagnosticCommand::writeNewFile(folder / name, "new");
            ADD_FAILURE() << name << " was written";
        } catch (const PulseDiagnosticCommand::Failure& e) {
            EXPECT_NE(std::string(e.what()).find("File exists"), std::string::npos) << e.what();
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder / "target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(read(folder / "target"), "theirs");
    EXPECT_EQ(read(folder / "taken.json"), "mine");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_THROW(PulseDiagnosticCommand::writeNewFile(folder / "missing" / "a.json", "new"),
                 PulseDiagnosticCommand::Failure);
}

// Killed at any moment, a writer leaves either nothing or the whole file, never an entry that blocks the
// path with an empty or partial capture.
TEST_F(CaptureCommand, AKilledWriterLeavesNothingOrTheWholeFile) {
    const std::string bytes(16 << 20, 'x');
    for (int delayMicroseconds : {0, 200, 1000, 3000, 10000, 30000}) {
        const fs::path output = folder / ("killed-" + std::to_string(delayMicroseconds) + ".json");
        const pid_t writer = ::fork();
        if (writer == 0) {
            try {
                PulseDiagnosticCommand::writeNewFile(output, bytes);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ASSERT_GT(writer, 0);
        ::usleep(static_cast<useconds_t>(delayMicroseconds));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        std::error_code error;
        if (fs::exists(output, error)) {
            EXPECT_EQ(fs::file_size(output), bytes.size()) << delayMicroseconds;
        }
    }
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(entry.path().filename().string().starts_with("killed-")) << entry.path();
}

// Two busy processes of one app (two launches, each in its own unit) and a lighter plain process, on a
// crafted proc tree: the capture groups the app's processes, names them from the entry file of their desktop
// id, prints them as one workload above the lighter process and keeps the app in the file.
TEST(CaptureApps, ProcessesOfOneAppAreOneNamedWorkload) {
    const test::TempFolder data("pv-capture-apps");
    const fs::path applications = data.path() / "applications";
    fs::create_directories(applications);
    std::ofstream(applications / "org.example.Demo.desktop") << "[Desktop Entry]\nType=Application\nName=Demo\n";

    test::CraftedTree proc, sys;
    test::writeBootStat(proc);
    const std::string appSlice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    struct Process {
        int pid;
        std::string cgroup;
        std::uint64_t ticksPerPass;
    };
    const Process processes[] = {
        {100, appSlice + "app-gnome-org.example.Demo-100.scope\n", 60},
        {200, appSlice + "app-gnome-org.example.Demo-200.scope\n", 60},
        {300, "0::/user.slice/user-1000.slice/session-2.scope\n", 100},
    };
    int passes = 0;
    const auto write = [&] {
        for (const Process& p : processes) {
            test::CraftedProcess crafted{.pid = p.pid, .ppid = 1, .utime = p.ticksPerPass * static_cast<std::uint64_t>(passes),
                                         .stime = 0, .uid = getuid()};
            crafted.name = p.pid == 300 ? "indexer" : "demo";
            crafted.exe = "/opt/bin/" + crafted.name;
            crafted.writeTo(proc);
            proc.write(std::to_string(p.pid) + "/cgroup", p.cgroup);
        }
    };
    write();

    auto clock = std::make_shared<ManualClock>(Date::fromReference(700'000'500), 500, 500);
    WorkloadSampler::Sources sources;
    sources.procRoot = proc.root();
    sources.sysRoot = sys.root();
    sources.live = false;
    sources.clock = clock;
    sources.system.homeFolder = "/";
    sources.entryFiles = std::make_shared<DesktopEntryFiles>(std::vector<fs::path>{applications});
    const auto options =
        DiagnosticCaptureOptions::parse(std::vector<std::string_view>{"--capture-diagnostic", "3", "out.json"});
    ASSERT_TRUE(options);
    const DiagnosticCapture capture =
        PulseDiagnosticCommand::capture(*options, std::nullopt, sources, [&](double until) {
            clock->advance(until - clock->uptime());
            ++passes;
            write();
        });
    ASSERT_EQ(capture.samples.size(), 3u);

    ASSERT_TRUE(capture.samples.back().incident);
    const auto& workloads = capture.samples.back().incident->workloads;
    const auto demo = std::find_if(workloads.begin(), workloads.end(),
                                   [](const WorkloadEvidence& w) { return w.appID.has_value(); });
    ASSERT_NE(demo, workloads.end());
    EXPECT_EQ(demo->name, "Demo & helpers");
    EXPECT_EQ(demo->appID, "org.example.Demo");
    EXPECT_EQ(demo->appName, "Demo");
    EXPECT_EQ(demo->processCount, 2);
    EXPECT_EQ(std::count_if(workloads.begin(), workloads.end(), [](const WorkloadEvidence& w) { return w.appID; }), 1);

    // Stored as optional keys, read back as written.
    const std::string text = json::write(capture.toJson());
    EXPECT_NE(text.find("\"appID\":\"org.example.Demo\",\"appName\":\"Demo\""), std::string::npos);
    EXPECT_EQ(json::decode<DiagnosticCapture>(json::parse(text)), capture);

    const auto printed = PulseDiagnosticCommand::summaryLines(capture, RootCauseAnalysis::analyze(capture));
    const auto line = [&](std::string_view start) {
        return std::find_if(printed.begin(), printed.end(), [&](const std::string& l) { return l.starts_with(start); });
    };
    ASSERT_NE(line("Demo & helpers: "), printed.end());
    ASSERT_NE(line("indexer \u00b7 PID 300"), printed.end());
    EXPECT_LT(line("Demo & helpers: "), line("indexer \u00b7 PID 300"));
    EXPECT_EQ(line("demo \u00b7 PID"), printed.end());
}

// A process of the user names its own unit with 110 dashed parts and links "a", "a-a", "a-a-a" back up into
// the user's applications folder: the capture still ends after its three passes, and the process, whose id
// names no entry, keeps its own name.
TEST(CaptureApps, AHostileUnitNameAndLinksBackUpCannotHoldTheCapture) {
    const test::TempFolder data("pv-capture-links");
    const fs::path applications = data.path() / "applications";
    fs::create_directories(applications);
    std::ofstream(applications / "org.example.Demo.desktop") << "[Desktop Entry]\nType=Application\nName=Demo\n";
    for (const char* name : {"a", "a-a", "a-a-a"})
        fs::create_directory_symlink(".", applications / name);
    std::string unit = "app-gnome";
    for (int i = 0; i < 107; ++i)
        unit += "-a";
    const std::string cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + "-77001.scope\n";

    test::CraftedTree proc, sys;
    test::writeBootStat(proc);
    int passes = 0;
    const auto write = [&] {
        test::CraftedProcess crafted{.pid = 400, .ppid = 1, .utime = 80 * static_cast<std::uint64_t>(passes),
                                     .stime = 0, .uid = getuid()};
        crafted.name = "looper";
        crafted.exe = "/opt/bin/looper";
        crafted.writeTo(proc);
        proc.write("400/cgroup", cgroup);
    };
    write();

    auto clock = std::make_shared<ManualClock>(Date::fromReference(700'000'500), 500, 500);
    WorkloadSampler::Sources sources;
    sources.procRoot = proc.root();
    sources.sysRoot = sys.root();
    sources.live = false;
    sources.clock = clock;
    sources.system.homeFolder = "/";
    sources.entryFiles = std::make_shared<DesktopEntryFiles>(std::vector<fs::path>{applications});
    const auto options =
        DiagnosticCaptureOptions::parse(std::vector<std::string_view>{"--capture-diagnostic", "3", "out.json"});
    ASSERT_TRUE(options);
    const DiagnosticCapture capture =
        PulseDiagnosticCommand::capture(*options, std::nullopt, sources, [&](double until) {
            clock->advance(until - clock->uptime());
            ++passes;
            write();
        });
    ASSERT_EQ(capture.samples.size(), 3u);
    ASSERT_TRUE(capture.samples.back().incident);
    const auto& workloads = capture.samples.back().incident->workloads;
    ASSERT_EQ(workloads.size(), 1u);
    EXPECT_EQ(workloads.front().name, "looper \u00b7 PID 400");
    EXPECT_FALSE(workloads.front().appID);
}

// With no processor rate to rank by (one pass), no workload is named.
TEST(CaptureSummary, WithoutAProcessorRateNoWorkloadIsNamed) {
    const auto captureOf = [](std::optional<double> cpuCores) {
        SystemSample sample{};
        sample.timestamp = Date::fromReference(700'000'000);
        IncidentSampleEvidence incident{};
        for (const char* name : {"editor", "indexer"})
            incident.workloads.push_back(WorkloadEvidence{.id = std::string(64, name[0]),
                                                          .name = name,
                                                          .association = "Individual process",
                                                          .cpuCores = cpuCores,
                                                          .residentBytes = 1024,
                                                          .processCount = 1,
                                                          .cpuReadableCount = cpuCores ? 1 : 0});
        sample.incident = incident;
        DiagnosticCapture capture{};
        capture.startedAt = sample.timestamp;
        capture.endedAt = sample.timestamp.adding(1);
        capture.samples = {sample};
        return capture;
    };
    const DiagnosticCapture unrated = captureOf(std::nullopt);
    const RootCauseAnalysis analysis = RootCauseAnalysis::analyze(unrated);
    ASSERT_EQ(analysis.contributors.size(), 2u);
    auto printed = PulseDiagnosticCommand::summaryLines(unrated, analysis);
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[3], "Too few observations to name workloads: processor rates need at least two passes.");

    const DiagnosticCapture rated = captureOf(0.5);
    printed = PulseDiagnosticCommand::summaryLines(rated, RootCauseAnalysis::analyze(rated));
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_TRUE(printed[3].starts_with("editor: 0.50 recorded cores/observation")) << printed[3];
}

TEST(CaptureSummary, HardwareLines) {
    SystemSample sample{};
    sample.thermal = ThermalCondition::nominal;
    IncidentSampleEvidence incident{};
    HardwareEvidence hardware{};
    hardware.fans = std::vector<FanEvidence>{FanEvidence{.name = "Left", .rpm = 1800, .maximumRPM = 6000},
                                             FanEvidence{.name = "Right"}};
    hardware.gpuUtilizationPercent = 42.4;
    incident.hardware = hardware;
    sample.incident = incident;
    DiagnosticCapture capture{};
    capture.samples = {sample};
    RootCauseAnalysis analysis{};
    analysis.contributors = {"a", "b"};
    auto printed = PulseDiagnosticCommand::summaryLines(capture, analysis);
    ASSERT_EQ(printed.size(), 8u);
    EXPECT_EQ(printed[0], "PulseVorix native diagnostic captured 1 observation");
    EXPECT_EQ(printed[3], "a");
    EXPECT_EQ(printed[5], "Left: 1800 RPM; fraction of maximum 30%");
    EXPECT_EQ(printed[6], "Right: unavailable; fraction of maximum unavailable");
    EXPECT_EQ(printed[7], "GPU device activity: 42%");

    // An empty fan list leaves only the processor-graphics line; no reading leaves neither.
    hardware.fans = std::vector<FanEvidence>{};
    hardware.gpuUtilizationPercent.reset();
    capture.samples[0].incident->hardware = hardware;
    printed = PulseDiagnosticCommand::summaryLines(capture, analysis);
    EXPECT_EQ(printed.back(), "GPU device activity: unavailable");
    EXPECT_EQ(printed.size(), 6u);
    capture.samples[0].incident->hardware.reset();
    EXPECT_EQ(PulseDiagnosticCommand::summaryLines(capture, analysis).size(), 5u);
}

} // namespace
} // namespace pv
