#pragma once

// Control groups of the unified (cgroup v2) hierarchy made for one test, so that real processes can be moved
// between them as a desktop moves them: named, below a folder of the test's own, after the units a desktop
// makes ("app.slice/app-gnome-<id>-<n>.scope", "app.slice/vte-spawn-<n>.scope"). They can be made only by a
// process allowed to create groups on a writable cgroup2 mount (root, usually); where that is not so,
// `available()` is false and `reason()` says why, for the test to skip with. On destruction every process
// still in them goes back to the group this test runs in, and the folders are removed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pv::test {

class ScratchCgroups {
public:
    ScratchCgroups() {
        if (!findMount()) return;
        top_ = mount_ / ("pv-test-" + std::to_string(::getpid()));
        std::error_code error;
        if (!std::filesystem::create_directory(top_, error) || error) {
            reason_ = "cannot create a control group below " + mount_.string() + ": " + error.message();
            top_.clear();
        }
    }
    ~ScratchCgroups() {
        if (top_.empty()) return;
        // Deepest first: a group can only go once it holds no process and no group.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            std::ifstream procs(*it / "cgroup.procs");
            for (std::string pid; std::getline(procs, pid);)
                write(home_ / "cgroup.procs", pid);
            ::rmdir(it->c_str());
        }
        ::rmdir(top_.c_str());
    }
    ScratchCgroups(const ScratchCgroups&) = delete;
    ScratchCgroups& operator=(const ScratchCgroups&) = delete;

    bool available() const { return !top_.empty(); }
    const std::string& reason() const { return reason_; }

    // Makes the group at `relative` (below the test's folder), with the folders above it; false when it
    // cannot. The text a process in it reads in its cgroup file is "0::" + path(relative) for a reader whose
    // cgroup namespace is the whole hierarchy.
    bool make(const std::string& relative) {
        std::filesystem::path at = top_;
        for (const auto& part : std::filesystem::path(relative)) {
            at /= part;
            if (std::filesystem::exists(at)) continue;
            if (::mkdir(at.c_str(), 0755) != 0) {
                reason_ = "cannot create " + at.string() + ": " + std::strerror(errno);
                return false;
            }
            made_.push_back(at);
        }
        return true;
    }

    // The group's path as the cgroup file names it.
    std::string path(const std::string& relative) const {
        return "/" + (top_ / relative).lexically_relative(mount_).string();
    }

    // Moves the process into the group; false when the kernel refuses.
    bool move(pid_t pid, const std::string& relative) { return write(top_ / relative / "cgroup.procs", std::to_string(pid)); }

private:
    static bool write(const std::filesystem::path& file, const std::string& text) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok;
    }

    // The cgroup2 mount and the group this process runs in (to move processes back to).
    bool findMount() {
        std::ifstream mountinfo("/proc/self/mountinfo");
        for (std::string line; std::getline(mountinfo, line);) {
            // "<id> <parent> <major:minor> <root> <mount point> <options> [optional...] - <type> <source> ..."
            const auto dash = line.find(" - ");
            if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0) continue;
            std::istringstream fields(line.substr(0, dash));
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            mount_ = point;
            break;
        }
        if (mount_.empty()) {
            reason_ = "no cgroup2 hierarchy is mounted";
            return false;
        }
        std::ifstream own("/proc/self/cgroup");
        for (std::string line; std::getline(own, line);)
            if (line.rfind("0::", 0) == 0) home_ = mount_ / std::filesystem::path(line.substr(3)).relative_path();
        if (home_.empty()) {
            reason_ = "this process has no group in the cgroup2 hierarchy";
            return false;
        }
        if (::access(mount_.c_str(), W_OK) != 0) {
            reason_ = "the cgroup2 hierarchy at " + mount_.string() + " is not writable here";
            return false;
        }
        return true;
    }

    std::filesystem::path mount_;
    std::filesystem::path home_;
    std::filesystem::path top_;
    std::vector<std::filesystem::path> made_;
    std::string reason_;
};

} // namespace pv::test
