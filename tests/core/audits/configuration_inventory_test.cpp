/*
 * Builds small home folders under a temporary root, has ConfigurationInventory::scan read them,
 * and compares the listed paths, statuses, sizes and dates with what was laid out. The tests share
 * no state: each makes its own TempFolder, fills it, and only then scans. They cover links and odd
 * file types, a home where every known file exists, unusual spellings of the home path, and a home
 * that the scanning user may not enter.
 */
#include "audits/configuration_inventory.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
using File = ConfigurationFile;

// Status by path relative to the home folder, for the files a scan listed.
std::map<std::string, std::string> statuses(const ConfigurationScan& scan, const std::string& home) {
    std::map<std::string, std::string> out;
    for (const auto& f : scan.files)
        out[f.path.substr(home.size() + 1)] = f.status;
    return out;
}

// The iterator's own open folder is in the count too, but it is there on both calls, so two
// results can be compared directly.
std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// An absent file is left out of the list; one that is a link, a folder or a fifo, or whose parent
// cannot be entered as a folder, is listed with a status instead.
TEST(ConfigurationInventory, DescribesEachKnownFileWithoutFollowingLinks) {
    struct Case {
        const char* name;
        std::function<void(test::TempFolder&)> prepare;
        std::map<std::string, std::string> expected;
    };
    const std::string present(File::statusPresent), link(File::statusSymlink),
        notRegular(File::statusNotRegular), unavailable(File::statusUnavailable);
    const std::vector<Case> cases{
        {"nothing there", [](auto&) {}, {}},
        {"a linked .zshrc and a folder .zprofile",
         [](auto& h) {
             h.write("home/real", "export A=1");
             fs::create_symlink(h.path() / "home/real", h.path() / "home/.zshrc");
             fs::create_directories(h.path() / "home/.zprofile");
         },
         {{".zshrc", link}, {".zprofile", notRegular}}},
        {"a .config without fish",
         [](auto& h) { h.write("home/.config/opencode/opencode.json", "{}"); },
         {{".config/opencode/opencode.json", present}}},
        {"a linked .config",
         [](auto& h) {
             // Only config.fish exists behind the link, yet all three paths under .config are
             // expected as unavailable: the scan stops at the link and cannot tell which of them
             // exist.
             h.write("elsewhere/fish/config.fish", "set x");
             fs::create_symlink(h.path() / "elsewhere", h.path() / "home/.config");
         },
         {{".config/fish/config.fish", unavailable},
          {".config/opencode/opencode.json", unavailable},
          {".config/opencode/opencode.jsonc", unavailable}}},
        {"a fifo and a file where a folder should be",
         [](auto& h) {
             // A plain blocking open of a fifo for reading waits for a writer, and none ever comes
             // here, so a scan that did that would hang.
             ASSERT_EQ(mkfifo((h.path() / "home/.bashrc").c_str(), 0600), 0);
             h.write("home/.codex", "not a folder");
         },
         {{".bashrc", notRegular}, {".codex/config.toml", unavailable}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder h;
        fs::create_directories(h.path() / "home");
        c.prepare(h);
        const std::size_t before = openDescriptors();
        const auto scan = ConfigurationInventory::scan((h.path() / "home").string());
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_EQ(statuses(scan, (h.path() / "home").string()), c.expected);
        EXPECT_EQ(scan.checkedPaths, 12);
        for (const auto& f : scan.files) {
            EXPECT_EQ(f.scope, "User");
            EXPECT_EQ(f.bytes.has_value(), f.status == present);
            EXPECT_EQ(f.modified.has_value(), f.status == present);
        }
    }
}

TEST(ConfigurationInventory, AFullHomeIsListedByPathWithSizesAndWholeSecondDates) {
    test::TempFolder h;
    const fs::path home = h.path() / "home";
    for (const auto& [relative, owner] : ConfigurationInventory::homeFiles)
        h.write(fs::path("home") / relative, "x = 1\n");
    // Replaces the six bytes written by the loop; a size of 0 must still be reported as a size,
    // not as a missing one.
    h.write("home/.gitconfig", "");
    // 12:00:00.9 is stored as 12:00:00.
    const timespec times[2] = {{1'700'000'000, 900'000'000}, {1'700'000'000, 900'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (home / ".gitconfig").c_str(), times, 0), 0);

    const auto before = Date::now();
    const auto scan = ConfigurationInventory::scan(home.string() + "/");
    std::vector<std::string> order;
    for (const auto& f : scan.files)
        order.push_back(f.path.substr(home.string().size() + 1));
    // Plain character order over the path: '_' sorts before 'r', which puts .bash_profile ahead of
    // .bashrc, and opencode.json precedes the longer opencode.jsonc.
    EXPECT_EQ(order, (std::vector<std::string>{".bash_profile", ".bashrc", ".claude/settings.json", ".codex/config.toml",
                                               ".config/fish/config.fish", ".config/opencode/opencode.json",
                                               ".config/opencode/opencode.jsonc", ".gitconfig", ".profile",
                                               ".zprofile", ".zshenv", ".zshrc"}));
    const auto& git = scan.files[7];
    EXPECT_EQ(git.status, File::statusPresent);
    EXPECT_EQ(git.owner, "Git");
    EXPECT_EQ(git.bytes, 0u);
    EXPECT_EQ(git.modified, Date::fromUnix(1'700'000'000));
    EXPECT_EQ(scan.files[4].name(), "config.fish");
    EXPECT_EQ(scan.files[4].owner, "Fish");
    EXPECT_EQ(scan.files[0].bytes, 6u);
    EXPECT_GE(scan.sampledAt, before);
}

TEST(ConfigurationInventory, TakesTheHomePathAsGiven) {
    test::TempFolder h;
    h.write("home/.zshrc", "x");
    const std::string home = (h.path() / "home").string();
    EXPECT_EQ(ConfigurationInventory::scan(home + "/").files.at(0).path, home + "/.zshrc");
    // One trailing "/" is dropped; the stored path keeps the other.
    const auto doubled = ConfigurationInventory::scan(home + "//");
    ASSERT_EQ(doubled.files.size(), 1u);
    EXPECT_EQ(doubled.files[0].path, home + "//.zshrc");
    EXPECT_EQ(doubled.files[0].status, File::statusPresent);
    // A ".." anywhere: nothing is opened or listed.
    const auto climbing = ConfigurationInventory::scan(home + "/../home");
    // The path leads back to the same home with its .zshrc, so the empty list comes from the
    // spelling alone.
    EXPECT_TRUE(climbing.files.empty());
    EXPECT_EQ(climbing.checkedPaths, 12);
}

TEST(ConfigurationInventory, AHomeWithoutSearchPermissionListsEveryFileAsUnavailable) {
    // Root is needed for the user switch, and root itself would not be stopped by the folder's
    // permissions.
    if (geteuid() != 0) GTEST_SKIP() << "dropping to another user needs root";
    test::TempFolder h;
    for (const auto& [relative, owner] : ConfigurationInventory::homeFiles)
        h.write(fs::path("home") / relative, "x");
    // Others may pass through the temporary root, so the folder that stops the child is home
    // itself.
    fs::permissions(h.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(h.path() / "home", fs::perms::owner_all);

    // The scan runs in a child that is another user, and reports how many files it listed as unavailable.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const auto scan = ConfigurationInventory::scan((h.path() / "home").string());
        int unavailable = 0;
        for (const auto& f : scan.files)
            unavailable += f.status == File::statusUnavailable ? 1 : 0;
        const int counts[2] = {static_cast<int>(scan.files.size()), unavailable};
        // _exit ends the child here, so it neither returns into the test runner nor cleans up the
        // folder the parent still uses. 3 marks a short write, 2 above a failed switch.
        _exit(write(pipeEnds[1], counts, sizeof counts) == sizeof counts ? 0 : 3);
    }
    // With the parent's copy of the write end closed, read returns 0 if the child dies without
    // writing, instead of waiting forever.
    close(pipeEnds[1]);
    int counts[2] = {-1, -1};
    const auto got = read(pipeEnds[0], counts, sizeof counts);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof counts));
    EXPECT_EQ(counts[0], 12);
    EXPECT_EQ(counts[1], 12);
}

} // namespace
} // namespace pv
