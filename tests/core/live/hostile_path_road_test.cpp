// A program whose path holds a direction override or a control character (legal in a Linux file name, and
// the way to make a name read as something else) runs as a real child: the product's sampler keeps its
// executable and working folder as the bytes that name them, so the start-up check still matches its launch
// file and the path still opens; the lines that show them are cleaned.

#include "audits/app_access_audit.hpp"
#include "common/text.hpp"
#include "live/process_texts.hpp"
#include "sampling/workload_sampler.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pv {
namespace {

namespace fs = std::filesystem;

// A copy of sleep at `program`, started in `folder`, until the object goes.
class SleepingCopy {
public:
    SleepingCopy(const fs::path& program, const fs::path& folder) {
        fs::copy_file("/bin/sleep", program);
        fs::permissions(program, fs::perms::owner_all);
        const std::string path = program.string();
        char seconds[] = "120";
        char* argv[] = {const_cast<char*>(path.c_str()), seconds, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child runs the copy once its executable link names it; waited for without a time limit that
        // a slow machine could miss (the suite's own timeout ends a child that never gets there).
        const fs::path exe = "/proc/" + std::to_string(pid_) + "/exe";
        std::error_code error;
        while (pid_ > 0 && fs::read_symlink(exe, error) != program)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~SleepingCopy() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    SleepingCopy(const SleepingCopy&) = delete;
    SleepingCopy& operator=(const SleepingCopy&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// An Exec= argument quoted by the desktop-entry rules.
std::string quoted(const std::string& argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '\\' || c == '`' || c == '$') out += '\\';
        out += c;
    }
    return out + "\"";
}

TEST(HostilePathRoad, ASampledExecutableStillNamesItsFileAndMatchesItsLaunchFile) {
    struct Case {
        const char* name;
        bool cleanedWhenShown; // the shown line differs from the bytes
    };
    for (const Case& c : {Case{"plain.sh", false}, Case{"evil\u202Egnp.sh", true}, Case{"bell\x07tool", true},
                          Case{"esc\x1b[31mred", true}}) {
        SCOPED_TRACE(text::shownText(c.name));
        const test::TempFolder temp{"pv-hostile-path"};
        const fs::path work = temp.path() / c.name;
        fs::create_directories(work);
        const fs::path program = work / c.name;
        const SleepingCopy child(program, work);
        ASSERT_GT(child.pid(), 0);

        WorkloadSampler sampler;
        const LiveSnapshot snapshot = sampler.sampleSelected(std::vector<std::int32_t>{child.pid()});
        ASSERT_EQ(snapshot.processes().size(), 1u);
        const LiveProcess& process = snapshot.processes().front();
        EXPECT_EQ(process.executable(), program.string());
        EXPECT_EQ(process.directory(), work.string());
        EXPECT_TRUE(fs::is_regular_file(process.executable()));
        EXPECT_TRUE(fs::is_directory(process.directory()));

        // The start-up check: an autostart entry that runs the program sees it running.
        const fs::path home = temp.path() / "home";
        fs::create_directories(home / ".config/autostart");
        std::ofstream(home / ".config/autostart/tool.desktop")
            << "[Desktop Entry]\nType=Application\nName=Tool\nExec=" << quoted(program.string()) << " 120\n";
        AppAccessAuditReader::Locations locations;
        locations.configHome = (home / ".config").string();
        locations.dataHome = (home / ".local/share").string();
        locations.systemRoot = (temp.path() / "root").string();
        const auto audit = AppAccessAuditReader(locations).scan(home.string(), snapshot.processes(), true);
        ASSERT_EQ(audit.otherStartupItems.size(), 1u);
        EXPECT_EQ(audit.otherStartupItems.front().executable, program.string());
        EXPECT_TRUE(audit.otherStartupItems.front().observedRunning);

        // Where the paths are shown, they are cleaned: no override or control reaches a line.
        const std::string executableLine = ProcessTexts::executableLine(process);
        const std::string directoryLine = ProcessTexts::directoryLine(process);
        EXPECT_EQ(executableLine, text::shownText(program.string()));
        EXPECT_EQ(directoryLine, text::shownText(work.string()));
        EXPECT_EQ(executableLine != program.string(), c.cleanedWhenShown);
        for (const std::string& line : {executableLine, directoryLine, ProcessTexts::processSubtitle(process)})
            EXPECT_EQ(line.find_first_of("\x07\x1b"), std::string::npos) << line;
        EXPECT_EQ(executableLine.find("\u202E"), std::string::npos);
        EXPECT_EQ(ProcessTexts::processSubtitle(process).find("\u202E"), std::string::npos);
    }
}

} // namespace
} // namespace pv
