#pragma once

// A small file system of the test's own: a child process enters a mount namespace of its own (inside a user
// namespace, so no privilege is needed where the kernel allows that), mounts a tmpfs with the given options
// over a folder, runs the body there and ends with its result. Nothing outside the child ever sees the
// mount, and it goes away with the child. For a full disk ("size=64k", then filled) or a read-only folder
// ("ro").

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace pv::test {

// What runInPrivateMount answers when the system allows no private mount here.
inline constexpr int privateMountUnavailable = 77;

namespace detail {

inline bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

} // namespace detail

// Runs `body` in a child with a tmpfs (mounted with `options`, e.g. "size=64k" or "ro") over `folder`, and
// answers the child's exit status: the body's result (0 to 76), privateMountUnavailable, or -1 when the
// child died.
inline int runInPrivateMount(const std::filesystem::path& folder, const std::string& options,
                             const std::function<int()>& body) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(privateMountUnavailable);
        // Inside, this user is root of the new namespace and owns the mount.
        detail::writeText("/proc/self/setgroups", "deny");
        if (!detail::writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !detail::writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(privateMountUnavailable);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(privateMountUnavailable);
        unsigned long flags = 0;
        std::string data = options;
        if (options == "ro") {
            flags = MS_RDONLY;
            data.clear();
        }
        if (::mount("pv-test", folder.c_str(), "tmpfs", flags, data.c_str()) != 0)
            ::_exit(privateMountUnavailable);
        ::_exit(body());
    }
    if (child < 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace pv::test
