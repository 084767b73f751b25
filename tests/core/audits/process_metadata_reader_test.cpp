// The inspector's start-up check over a fixture tree: the autostart entries and systemd units App access
// reads, matched by the program they start.

#include "audits/app_access_texts.hpp"
#include "audits/process_metadata_reader.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stop_token>

#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
namespace t = app_access_texts;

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
        return ProcessMetadataReader(l, home.string());
    }
};

TEST(ProcessMetadataReader, FindsTheAutostartEntriesAndUnitsThatStartTheExecutable) {
    const LaunchTree tree;
    const auto result = tree.reader().inspect(tree.worker);
    const std::string autostart = (tree.config / "autostart").string();
    const std::vector<StartupPolicy> expected{
        {autostart + "/off.desktop", std::string(t::contextUserAutostart), std::string(t::launchDisabled),
         std::string(t::keepAliveNone)},
        {autostart + "/worker.desktop", std::string(t::contextUserAutostart), std::string(t::launchAtLogin),
         std::string(t::keepAliveNone)},
        // Named through a link to the executable.
        {(tree.root / "etc/systemd/user/worker.service").string(), std::string(t::contextAllUserUnit),
         std::string(t::launchUnknown), std::string(t::keepAliveAlways)},
        {(tree.root / "etc/systemd/system/worker-daemon.service").string(), std::string(t::contextSystemService),
         std::string(t::launchAtBoot), std::string(t::keepAliveNone)},
    };
    EXPECT_EQ(result.policies, expected);
    // Five launch files of the autostart folder (the link, the binary file: unreadable) and two units.
    EXPECT_EQ(result.checked, 7);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_FALSE(result.limited);
    EXPECT_EQ(result.folders,
              (std::vector<std::string>{autostart, (tree.config / "systemd/user").string(),
                                        (tree.root / "etc/xdg/autostart").string(), (tree.root / "etc/systemd/user").string(),
                                        (tree.root / "etc/systemd/system").string()}));

    // Another program matches nothing; an empty executable matches nothing, not even a file without one.
    EXPECT_TRUE(tree.reader().inspect("/usr/bin/unrelated").policies.empty());
    EXPECT_TRUE(tree.reader().inspect("").policies.empty());
}

TEST(ProcessMetadataReader, StopsAtTheFileLimitAndAtAStopRequest) {
    const LaunchTree tree;
    for (int i = 0; i < 600; ++i)
        tree.write(tree.config / "autostart" / ("extra-" + std::to_string(i) + ".desktop"),
                   "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n");
    const auto result = tree.reader().inspect(tree.worker);
    EXPECT_TRUE(result.limited);
    EXPECT_EQ(result.checked, ProcessMetadataReader::maxChecked);

    std::stop_source stop;
    stop.request_stop();
    const auto stopped = tree.reader().inspect(tree.worker, stop.get_token());
    EXPECT_TRUE(stopped.limited);
    EXPECT_TRUE(stopped.policies.empty());
    EXPECT_EQ(stopped.checked, 0);
}

} // namespace
} // namespace pv
