// The inspector's start-up check over a fixture tree: the autostart entries and systemd units App access
// reads, matched by the program they start.

#include "audits/app_access_texts.hpp"
#include "audits/process_metadata_reader.hpp"

#include "pv_process.h"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <stop_token>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
namespace t = app_access_texts;

LiveProcess processOf(std::int32_t pid, std::uint64_t started, std::string executable) {
    return LiveProcess({pid, started}, 1, getuid(), "x-auto", std::move(executable), "", std::nullopt, 0, false, false,
                       {}, false, std::nullopt, std::nullopt, std::nullopt);
}

// A home and a system root holding launch files of a worker program (under its real path and through a
// link to it), of other programs, and files no reader takes.
struct LaunchTree : test::TempFolder {
    fs::path home = path() / "home";
    fs::path config = home / ".config";
    fs::path root = path() / "root";
    std::string worker = (path() / "opt/worker/bin/worker").string();

    LaunchTree() {
        write("opt/worker/bin/worker", "#!/bin/sh\n");
        fs::permissions(worker, fs::perms::owner_all);
        fs::create_directories(path() / "bin");
        fs::create_symlink(worker, path() / "bin/worker");
        const std::string linked = (path() / "bin/worker").string();
        write(config / "autostart/worker.desktop", "[Desktop Entry]\nType=Application\nName=Worker\nExec=" + worker + " --tray\n");
        write(config / "autostart/off.desktop",
              "[Desktop Entry]\nType=Application\nExec=" + worker + "\nX-GNOME-Autostart-enabled=false\n");
        write(config / "autostart/other.desktop", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n");
        write(config / "autostart/binary.desktop", std::string("\x7f" "ELF\0\0", 6));
        fs::create_symlink("worker.desktop", config / "autostart/link.desktop");
        write(config / "autostart/readme.txt", "not a launch file");
        write(root / "etc/systemd/user/worker.service",
              "[Service]\nExecStart=-" + linked + " --serve\nRestart=always\n");
        write(root / "etc/systemd/system/worker-daemon.service", "[Service]\nExecStart=" + worker + "\n");
        fs::create_directories(root / "etc/systemd/system/multi-user.target.wants");
        fs::create_symlink("../worker-daemon.service", root / "etc/systemd/system/multi-user.target.wants/worker-daemon.service");
    }

    ProcessMetadataReader reader() const {
        AppAccessAuditReader::Locations l;
        l.configHome = config.string();
        l.dataHome = (home / ".local/share").string();
        l.systemRoot = root.string();
        l.configDirs = {(path() / "xdg").string()};
        l.searchPath = {(path() / "bin").string()};
        return ProcessMetadataReader(l, home.string());
    }
};

TEST(ProcessMetadataReader, FindsTheAutostartEntriesAndUnitsThatStartTheExecutable) {
    const LaunchTree tree;
    const auto result = tree.reader().inspect(ProcessMetadataReader::Running{.executable = tree.worker});
    const std::string autostart = (tree.config / "autostart").string();
    const std::string byExecutable(ProcessMetadataReader::matchExecutable);
    const std::vector<StartupPolicy> expected{
        {autostart + "/off.desktop", std::string(t::contextUserAutostart), std::string(t::launchDisabled),
         std::string(t::keepAliveNone), byExecutable},
        {autostart + "/worker.desktop", std::string(t::contextUserAutostart), std::string(t::launchAtLogin),
         std::string(t::keepAliveNone), byExecutable},
        // Named through a link to the executable.
        {(tree.root / "etc/systemd/user/worker.service").string(), std::string(t::contextAllUserUnit),
         std::string(t::launchUnknown), std::string(t::keepAliveAlways), byExecutable},
        {(tree.root / "etc/systemd/system/worker-daemon.service").string(), std::string(t::contextSystemService),
         std::string(t::launchAtBoot), std::string(t::keepAliveNone), byExecutable},
    };
    EXPECT_EQ(result.policies, expected);
    // Five launch files of the autostart folder (the link, the binary file: unreadable) and two units.
    EXPECT_EQ(result.checked, 7);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_FALSE(result.limited);
    // The user-unit folders in systemd's order, the packages' among them.
    EXPECT_EQ(result.folders,
              (std::vector<std::string>{autostart, (tree.config / "systemd/user").string(),
                                        (tree.root / "etc/xdg/autostart").string(), (tree.path() / "xdg/systemd/user").string(),
                                        (tree.root / "etc/systemd/user").string(),
                                        (tree.home / ".local/share/systemd/user").string(),
                                        (tree.root / "usr/local/lib/systemd/user").string(),
                                        (tree.root / "usr/lib/systemd/user").string(),
                                        (tree.root / "etc/systemd/system").string()}));

    // Another program matches nothing; an empty executable matches nothing, not even a file without one.
    EXPECT_TRUE(tree.reader().inspect(ProcessMetadataReader::Running{.executable = "/usr/bin/unrelated"}).policies.empty());
    EXPECT_TRUE(tree.reader().inspect(ProcessMetadataReader::Running{}).policies.empty());
}

// Every rule that ties a launch file to a process, over one tree: which files match, and by which rule.
TEST(ProcessMetadataReader, MatchesScriptsEnvWrappersAndTheProcesssOwnUnit) {
    const LaunchTree tree;
    const std::string home = tree.home.string();
    const std::string py = (tree.path() / "pybin/python3.11").string();
    tree.write("pybin/python3.11", "");
    fs::permissions(py, fs::perms::owner_all);
    fs::create_symlink(py, tree.path() / "bin/python3");
    tree.write("opt/tool/bin/prog", "");
    fs::permissions(tree.path() / "opt/tool/bin/prog", fs::perms::owner_all);
    fs::create_symlink(tree.path() / "opt/tool/bin/prog", tree.path() / "bin/prog");
    const std::string prog = (tree.path() / "opt/tool/bin/prog").string();
    const std::string xAuto = home + "/bin/x-auto", ySvc = home + "/bin/y-svc";
    const fs::path autostart = tree.config / "autostart", userUnits = tree.config / "systemd/user";
    const fs::path packaged = tree.root / "usr/lib/systemd/user";
    tree.write("opt/solo", "");
    fs::permissions(tree.path() / "opt/solo", fs::perms::owner_all);
    const std::string solo = (tree.path() / "opt/solo").string();
    tree.write(autostart / "solo.desktop", "[Desktop Entry]\nType=Application\nExec=" + solo + " --x\n");
    tree.write(autostart / "x.desktop", "[Desktop Entry]\nType=Application\nExec=" + xAuto + " --start\n");
    tree.write(autostart / "wrapped.desktop", "[Desktop Entry]\nType=Application\nExec=env -u LANG X=1 prog --tray\n");
    tree.write(autostart / "other-script.desktop", "[Desktop Entry]\nType=Application\nExec=python3 " + home + "/bin/other.py\n");
    tree.write(autostart / "inline.desktop", "[Desktop Entry]\nType=Application\nExec=python3 -c \"print(1)\"\n");
    tree.write(userUnits / "y.service", "[Service]\nExecStart=" + ySvc + " --serve\n");
    // Shadowed by the user's own y.service: systemd never runs this one.
    tree.write(packaged / "y.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.write(packaged / "t@.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.write(tree.path() / "xdg/systemd/user/k.service", "[Service]\nExecStart=/usr/bin/true\n");

    using R = ProcessMetadataReader;
    using Running = R::Running;
    const std::string u(R::matchUnit), a(R::matchAutostartUnit), e(R::matchExecutable), sc(R::matchScript);
    const struct {
        std::string label;
        Running process;
        std::vector<std::pair<fs::path, std::string>> matches;
    } cases[] = {
        {"binary", {.executable = solo}, {{autostart / "solo.desktop", e}}},
        {"shell script", {.executable = "/usr/bin/dash", .script = xAuto, .scriptPath = xAuto}, {{autostart / "x.desktop", sc}}},
        // The interpreter a file starts runs the script that file names, and no other.
        {"Python script",
         {.executable = py, .script = ySvc, .scriptPath = ySvc},
         {{userUnits / "y.service", sc}}},
        {"Python script a file hands its interpreter", {.executable = py, .script = home + "/bin/other.py", .scriptPath = home + "/bin/other.py"},
         {{autostart / "other-script.desktop", e}}},
        {"interpreter with inline code", {.executable = py}, {{autostart / "inline.desktop", e}}},
        {"env-style Exec", {.executable = prog}, {{autostart / "wrapped.desktop", e}}},
        {"unit by cgroup", {.executable = "/usr/bin/python3.11", .service = "y.service"}, {{userUnits / "y.service", u}}},
        {"unit of the desktop's configuration", {.executable = "/usr/bin/k", .service = "k.service"},
         {{tree.path() / "xdg/systemd/user/k.service", u}}},
        {"template unit by cgroup", {.executable = "/usr/bin/t", .service = "t@one.service"}, {{packaged / "t@.service", u}}},
        {"autostart unit by cgroup", {.executable = "/usr/bin/x", .service = "app-x@autostart.service"},
         {{autostart / "x.desktop", a}}},
        {"unit and script together", {.executable = "/usr/bin/dash", .script = ySvc, .scriptPath = ySvc, .service = "y.service"}, {{userUnits / "y.service", u}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::pair<fs::path, std::string>> found;
        for (const auto& policy : tree.reader().inspect(c.process).policies) found.emplace_back(policy.source, policy.match);
        EXPECT_EQ(found, c.matches);
    }
}

// What the reader takes from the process's own folder: read through a crafted proc tree, and refused for an
// instance whose start time differs (a reused pid).
TEST(ProcessMetadataReader, ReadsTheCommandLineWorkingFolderAndUnitOfThatInstance) {
    const test::TempFolder proc("pv-proc");
    proc.write("stat", "cpu 1 2 3 4\nbtime 1700000000\n");
    // Start ticks 500 at 100 ticks a second: 5 s after boot.
    proc.write("77/stat", "77 (x-auto) S 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 500 0 0\n");
    proc.write("77/cmdline", std::string("/bin/sh\0./x-auto\0--start\0", 25));
    proc.write("77/cgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-x@autostart.service\n");
    fs::create_directories(proc.path() / "work");
    fs::create_symlink(proc.path() / "work", proc.path() / "77/cwd");
    AppAccessAuditReader::Locations locations;
    locations.procRoot = proc.path().string();
    const ProcessMetadataReader reader(locations, proc.path().string());

    const std::uint64_t started = 1'700'000'005'000'000;
    const auto running = reader.running(processOf(77, started, "/usr/bin/dash"));
    EXPECT_EQ(running.executable, "/usr/bin/dash");
    EXPECT_EQ(running.script, "./x-auto");
    EXPECT_EQ(running.scriptPath, (proc.path() / "work/x-auto").string());
    EXPECT_EQ(running.service, "app-x@autostart.service");

    // Another instance under the same id: nothing but the executable.
    const auto reused = reader.running(processOf(77, started + 1, "/usr/bin/dash"));
    EXPECT_FALSE(reused.script);
    EXPECT_FALSE(reused.service);
    EXPECT_FALSE(reader.running(processOf(78, started, "/usr/bin/dash")).service);
}

// The product's road on a real process: a shell script started by its own name, from its folder, found by
// the autostart entry that starts it.
TEST(ProcessMetadataReader, FindsTheAutostartEntryOfARunningScript) {
    const LaunchTree tree;
    const fs::path folder = tree.home / "bin";
    // The script says when it runs: by then its interpreter holds the command line the kernel gave it.
    tree.write(folder / "x-auto", "#!/bin/sh\necho ready\nwhile :; do sleep 1; done\n");
    fs::permissions(folder / "x-auto", fs::perms::owner_all);
    tree.write(tree.config / "autostart/x.desktop",
               "[Desktop Entry]\nType=Application\nExec=" + (folder / "x-auto").string() + " --start\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(ready[1], STDOUT_FILENO);
        if (chdir(folder.c_str()) == 0) execl("./x-auto", "./x-auto", "--start", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    ASSERT_GT(child, 0);
    char line[6] = {};
    const bool started = read(ready[0], line, sizeof line) == sizeof line;
    close(ready[0]);
    PVProcessInfo info{};
    const bool sampled = started && pv_process(child, &info) == 1;
    const LiveProcess process = processOf(child, info.startMicros, info.path);
    const auto result = tree.reader().inspect(process);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(sampled);
    ASSERT_EQ(result.policies.size(), 1u) << info.path;
    EXPECT_EQ(result.policies[0].source, (tree.config / "autostart/x.desktop").string());
    EXPECT_EQ(result.policies[0].match, ProcessMetadataReader::matchScript);
}

// Links in unit folders, read as systemd reads them: an alias (a link, or a chain of a few, to a unit file of
// its type in the unit folders of its scope) is read through and matched as the unit it names; a link to
// /dev/null or an empty file is a masked unit, counted and never read; every other link is unavailable.
TEST(ProcessMetadataReader, ReadsUnitAliasesThroughAndCountsMaskedUnits) {
    const LaunchTree tree;
    const std::string real = (tree.path() / "opt/real/bin/real").string();
    tree.write("opt/real/bin/real", "");
    fs::permissions(real, fs::perms::owner_all);
    const fs::path userUnits = tree.config / "systemd/user", packaged = tree.root / "usr/lib/systemd/user";
    const fs::path system = tree.root / "etc/systemd/system", systemPackaged = tree.root / "usr/lib/systemd/system";
    tree.write(packaged / "real.service", "[Service]\nExecStart=" + real + "\nRestart=always\n");
    tree.write(packaged / "real.timer", "[Timer]\nOnCalendar=daily\n");
    tree.write(systemPackaged / "gdm.service", "[Service]\nExecStart=/usr/sbin/gdm3\n");
    tree.write("opt/outside.service", "[Service]\nExecStart=" + real + "\n");
    tree.write(userUnits / "empty.service", "");
    fs::create_symlink(packaged / "real.service", userUnits / "nick.service");
    fs::create_symlink("nick.service", userUnits / "short.service"); // two links to the unit
    fs::create_symlink("/dev/null", userUnits / "masked.service");
    fs::create_symlink(tree.path() / "opt/outside.service", userUnits / "outside.service");
    fs::create_symlink(packaged / "real.timer", userUnits / "other-type.service");
    fs::create_symlink(packaged / "gone.service", userUnits / "dangling.service");
    fs::create_symlink("loop-b.service", userUnits / "loop-a.service");
    fs::create_symlink("loop-a.service", userUnits / "loop-b.service");
    // A system alias into the packages' system units, which the scan does not list itself; a system unit
    // cannot be an alias of a user unit.
    fs::create_symlink(systemPackaged / "gdm.service", system / "display-manager.service");
    fs::create_symlink(packaged / "real.service", system / "user-alias.service");

    using R = ProcessMetadataReader;
    const std::string unit(R::matchUnit), alias(R::matchAlias), byExecutable(R::matchExecutable);
    const struct {
        std::string label;
        R::Running process;
        std::vector<std::pair<fs::path, std::string>> matches;
    } cases[] = {
        {"the unit and its aliases",
         {.executable = "/usr/bin/unrelated", .service = "real.service"},
         {{userUnits / "nick.service", alias}, {userUnits / "short.service", alias}, {packaged / "real.service", unit}}},
        {"a system alias", {.executable = "/usr/sbin/gdm3", .service = "gdm.service"},
         {{system / "display-manager.service", alias}}},
        {"the program an alias's unit starts",
         {.executable = real},
         {{userUnits / "nick.service", byExecutable},
          {userUnits / "short.service", byExecutable},
          {packaged / "real.service", byExecutable}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = tree.reader().inspect(c.process);
        std::vector<std::pair<fs::path, std::string>> found;
        for (const auto& policy : result.policies) found.emplace_back(policy.source, policy.match);
        EXPECT_EQ(found, c.matches);
    }

    const auto result = tree.reader().inspect(R::Running{.executable = real, .service = "real.service"});
    // Read through: the alias says what its unit says.
    ASSERT_FALSE(result.policies.empty());
    EXPECT_EQ(result.policies.front().keepAlive, std::string(t::keepAliveAlways));
    EXPECT_EQ(result.policies.front().context, std::string(t::contextUserUnit));
    // The tree's own seven files, nine entries of the user's unit folder, the two packaged user units and
    // the two system links.
    EXPECT_EQ(result.checked, 20);
    EXPECT_EQ(result.masked, 2); // the link to /dev/null and the empty file
    // The tree's two, and the links that leave the unit folders, change type, dangle or loop.
    EXPECT_EQ(result.skipped, 8);
}

TEST(ProcessMetadataReader, StopsAtTheFileLimitAndAtAStopRequest) {
    const LaunchTree tree;
    for (int i = 0; i < 600; ++i)
        tree.write(tree.config / "autostart" / ("extra-" + std::to_string(i) + ".desktop"),
                   "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n");
    const auto result = tree.reader().inspect(ProcessMetadataReader::Running{.executable = tree.worker});
    EXPECT_TRUE(result.limited);
    EXPECT_EQ(result.checked, ProcessMetadataReader::maxChecked);

    std::stop_source stop;
    stop.request_stop();
    const auto stopped = tree.reader().inspect(ProcessMetadataReader::Running{.executable = tree.worker}, stop.get_token());
    EXPECT_TRUE(stopped.limited);
    EXPECT_TRUE(stopped.policies.empty());
    EXPECT_EQ(stopped.checked, 0);
}

} // namespace
} // namespace pv
