#include "stores/store_file.hpp"

#include "store_folder.hpp"

#include <pv_process.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::StoreFolder;

unsigned permissions(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

std::vector<std::string> temporariesOf(const fs::path& target) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        if (StoreFile::isTemporaryOf(entry.path().filename().string(), target))
            out.push_back(entry.path().filename().string());
    return out;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StoreFileTest, DefaultLocationIsTheProductFolderOfTheDataHome) {
    {
        const ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(StoreFile::defaultLocation("process-lifecycle-v1.json"),
                  fs::path("/srv/data/PulseVorix/process-lifecycle-v1.json"));
    }
    // A relative or empty setting is ignored, as the base-directory rules require.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    for (const char* setting : {"relative/data", "", static_cast<const char*>(nullptr)}) {
        const ScopedEnv xdg("XDG_DATA_HOME", setting);
        EXPECT_EQ(StoreFile::defaultLocation("a.json"), fs::path(home) / ".local/share/PulseVorix/a.json");
    }
}

TEST(StoreFileTest, WriteCreatesPrivateFoldersAndFile) {
    StoreFolder data;
    const fs::path target = data.root / "deeper" / "PulseVorix" / "a.json";
    const mode_t previous = ::umask(0);
    StoreFile::write("{\"a\":1}", target);
    ::umask(previous);
    EXPECT_EQ(StoreFolder::contents(target), "{\"a\":1}");
    EXPECT_EQ(permissions(target), 0600u);
    EXPECT_EQ(permissions(target.parent_path()), 0700u);
    EXPECT_EQ(permissions(data.root / "deeper"), 0700u);

    // An existing folder keeps its permissions; a replaced file is 0600 again.
    ASSERT_EQ(::chmod(target.parent_path().c_str(), 0750), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    StoreFile::write("{}", target);
    EXPECT_EQ(permissions(target.parent_path()), 0750u);
    EXPECT_EQ(permissions(target), 0600u);
    EXPECT_TRUE(temporariesOf(target).empty());
}

TEST(StoreFileTest, ReadRefusesWhatCannotBeAWholeSmallFile) {
    StoreFolder data;
    const fs::path file = data.file("f.json");
    EXPECT_FALSE(StoreFile::read(file, 10)); // missing
    EXPECT_FALSE(fs::exists(data.folder()));
    StoreFolder::put(file, "");
    EXPECT_FALSE(StoreFile::read(file, 10));
    StoreFolder::put(file, std::string(10, 'x'));
    EXPECT_EQ(StoreFile::read(file, 10), std::string(10, 'x'));
    StoreFolder::put(file, std::string(11, 'x'));
    EXPECT_FALSE(StoreFile::read(file, 10));
    EXPECT_FALSE(StoreFile::read(data.folder(), 1 << 20)); // a folder
    // A pipe in the file's place is refused at once instead of blocking.
    const fs::path pipe = data.file("pipe.json");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(StoreFile::read(pipe, 1 << 20));
}

TEST(StoreFileTest, FailedWriteLeavesThePreviousFileWhole) {
    StoreFolder data;
    // The target's place is taken by a folder: the rename fails and the temporary is removed.
    const fs::path occupied = data.file("occupied.json");
    fs::create_directories(occupied / "inside");
    EXPECT_THROW(StoreFile::write("{}", occupied), std::system_error);
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_TRUE(temporariesOf(occupied).empty());

    // A file where a folder should be: nothing can be created, the file stays as it was.
    const fs::path blocker = data.root / "blocker";
    StoreFolder::put(blocker, "keep");
    EXPECT_THROW(StoreFile::write("{}", blocker / "PulseVorix" / "a.json"), std::system_error);
    EXPECT_EQ(StoreFolder::contents(blocker), "keep");
}

TEST(StoreFileTest, CrashBetweenWriteAndRenameKeepsTheOldFileAndLeavesNoLastingDebris) {
    StoreFolder data;
    const fs::path target = data.file("history.json");
    StoreFile::write("old content", target);

    for (int crash = 0; crash < 2; ++crash) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StoreFile::stageTemporary("new content that never lands", target);
            ::raise(SIGKILL); // dies between the write and the rename
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(StoreFile::read(target, 1024), "old content");
    }
    // Each crashed save removed its predecessor's temporary before leaving its own.
    EXPECT_EQ(temporariesOf(target).size(), 1u);

    StoreFile::write("newer content", target);
    EXPECT_EQ(StoreFile::read(target, 1024), "newer content");
    EXPECT_TRUE(temporariesOf(target).empty());
    // Temporaries of other files in the folder are not this store's to remove.
    const fs::path other = data.file("other.json");
    StoreFolder::put(data.folder() / ".other.json.tmp-abcdef", "x");
    StoreFile::write("again", target);
    EXPECT_EQ(temporariesOf(other).size(), 1u);
}

// Two processes saving the same file at once: each keeps to its own temporary, so neither save fails.
TEST(StoreFileTest, ConcurrentWritersInTwoProcessesAllSucceed) {
    StoreFolder data;
    const fs::path target = data.file("history.json");
    std::vector<pid_t> writers;
    for (int w = 0; w < 3; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < 60; ++i) {
                try {
                    StoreFile::write("writer " + std::to_string(w) + " save " + std::to_string(i), target);
                } catch (...) {
                    ++failures;
                }
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(child);
    }
    for (pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(StoreFile::read(target, 1024)->ends_with("save 59"));
    EXPECT_TRUE(temporariesOf(target).empty());
}

// A save removes only temporaries whose writer has ended.
TEST(StoreFileTest, TemporariesOfARunningWriterAreLeftAlone) {
    StoreFolder data;
    const fs::path target = data.file("history.json");
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    auto info = std::make_unique<PVProcessInfo>();
    ASSERT_EQ(pv_process(running, info.get()), 1);
    const std::string runningName =
        ".history.json.tmp-" + std::to_string(running) + "-" + std::to_string(info->startMicros) + "-abcdef";
    const std::string reusedName = ".history.json.tmp-" + std::to_string(running) + "-" +
                                   std::to_string(info->startMicros + 1) + "-abcdef";
    StoreFolder::put(data.file(runningName), "in progress");
    StoreFolder::put(data.file(reusedName), "a process that had this id before");
    StoreFolder::put(data.file(".history.json.tmp-abcdef"), "from an earlier build");
    EXPECT_EQ(temporariesOf(target).size(), 3u);

    StoreFile::write("saved", target);
    EXPECT_EQ(temporariesOf(target), std::vector<std::string>{runningName});
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    StoreFile::write("saved again", target);
    EXPECT_TRUE(temporariesOf(target).empty());
}

TEST(StoreFileTest, RemoveToleratesAMissingFileOnly) {
    StoreFolder data;
    EXPECT_NO_THROW(StoreFile::remove(data.file("none.json")));
    const fs::path file = data.file("f.json");
    StoreFolder::put(file, "x");
    StoreFile::remove(file);
    EXPECT_FALSE(fs::exists(file));
    fs::create_directories(data.file("folder.json") / "x");
    EXPECT_THROW(StoreFile::remove(data.file("folder.json")), std::system_error);
}

TEST(StoreFileTest, ARelativeLocationIsNeverReadOrWritten) {
    // A machine without a home folder yields a relative location; it must not land in the current folder.
    StoreFolder data;
    StoreFolder::put(data.file("history.json"), "{}");
    const fs::path previous = fs::current_path();
    fs::current_path(data.file(""));
    EXPECT_FALSE(StoreFile::read("history.json", 100));
    EXPECT_THROW(StoreFile::write("{}", fs::path("PulseVorix") / "new.json"), std::system_error);
    EXPECT_THROW(StoreFile::remove("history.json"), std::system_error);
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(data.file("PulseVorix")));
    EXPECT_TRUE(fs::exists(data.file("history.json")));
}

TEST(SerialGateTest, CallersPassInArrivalOrder) {
    for (int round = 0; round < 20; ++round) {
        SerialGate gate;
        std::vector<int> order;
        std::mutex orderMutex;
        auto first = std::make_unique<SerialGate::Pass>(gate.enter());

        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.emplace_back([&, i] {
                const auto pass = gate.enter();
                const std::lock_guard lock(orderMutex);
                order.push_back(i);
            });
            // The next caller arrives only once this one is queued.
            while (gate.queued() != static_cast<std::size_t>(i + 1))
                std::this_thread::yield();
        }
        first.reset();
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(gate.queued(), 0u);
    }
}

} // namespace
} // namespace pv

namespace pv {
namespace {

// Runs `body` in a child process as a user other than the owner of the test's files (root drops to
// "nobody"; anyone else is already unable to open a file made unreadable to its owner), and returns its
// exit status.
int asAnotherUser(const fs::path& folder, const std::function<int()>& body) {
    constexpr uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root && ::chown(folder.c_str(), nobody, nobody) != 0) return -1;
    ::chmod(folder.parent_path().c_str(), 0711); // the other user must be able to reach the folder
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (root) ::chown(folder.c_str(), 0, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const auto readsAsJson = [](const std::string& bytes) { return bytes.starts_with("{"); };

// A file that does not read is set aside by a rename, never a copy: a 20 GB sparse file costs no space to
// keep, and what is kept is the very file (its inode) that was there.
TEST(StoreFileKeepAside, TheUnreadableFileIsRenamedWhateverItsSize) {
    StoreFolder data;
    const fs::path target = data.file("process-lifecycle-v1.json");
    StoreFolder::put(target, "x");
    ::truncate(target.c_str(), 20LL << 30);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    ASSERT_TRUE(StoreFile::keepUnreadable(target, 1 << 20, readsAsJson));
    struct stat after {};
    ASSERT_EQ(::stat(StoreFile::unreadableCopy(target).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, 20LL << 30);
    EXPECT_FALSE(fs::exists(target));

    // Readable, empty, missing, a link or a fifo: nothing to keep, and nothing moves.
    StoreFolder::put(target, "{}");
    EXPECT_FALSE(StoreFile::keepUnreadable(target, 1 << 20, readsAsJson));
    StoreFolder::put(target, "");
    EXPECT_FALSE(StoreFile::keepUnreadable(target, 1 << 20, readsAsJson));
    fs::remove(target);
    EXPECT_FALSE(StoreFile::keepUnreadable(target, 1 << 20, readsAsJson));
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    EXPECT_FALSE(StoreFile::keepUnreadable(target, 1 << 20, readsAsJson));
    EXPECT_TRUE(fs::is_fifo(target));
}

// Another owner's 0600 file in the user's folder cannot be opened; it is kept aside like any unreadable one,
// and the save goes on.
TEST(StoreFileKeepAside, AFileTheUserCannotOpenIsKeptAsideToo) {
    StoreFolder data;
    const fs::path target = data.file("diagnostic-history-v1.json");
    StoreFolder::put(target, "{\"theirs\":1}");
    ::chmod(target.c_str(), ::geteuid() == 0 ? 0600 : 0000);
    const int status = asAnotherUser(data.folder(), [&] {
        try {
            if (!StoreFile::keepUnreadable(target, 1 << 20, readsAsJson)) return 1;
            StoreFile::write("{\"mine\":1}", target);
            return 0;
        } catch (...) {
            return 2;
        }
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(StoreFolder::contents(StoreFile::unreadableCopy(target)), "{\"theirs\":1}");
    EXPECT_EQ(StoreFolder::contents(target), "{\"mine\":1}");
}

// When the file cannot be kept (every name for it taken, here), the save reports why and writes nothing.
TEST(StoreFileKeepAside, WhenItCannotBeKeptTheSaveStopsAndSaysWhy) {
    StoreFolder data;
    const fs::path target = data.file("known-good-baseline-v1.json");
    StoreFolder::put(StoreFile::unreadableCopy(target), "older");
    for (int n = 2; n <= 100; ++n)
        StoreFolder::put(StoreFile::unreadableCopy(target).string() + "-" + std::to_string(n), "older");
    StoreFolder::put(target, "damaged");
    try {
        StoreFile::keepUnreadable(target, 1 << 20, readsAsJson);
        ADD_FAILURE() << "kept";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("aside"), std::string::npos) << e.what();
    }
    EXPECT_EQ(StoreFolder::contents(target), "damaged");
    EXPECT_EQ(StoreFolder::contents(StoreFile::unreadableCopy(target).string() + "-100"), "older");
}

} // namespace
} // namespace pv
