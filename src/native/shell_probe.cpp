// The shell launcher behind the shell start-up diagnosis: "/bin/zsh" on its own pseudo-terminal, read
// without ever blocking, and torn down so that nothing it started outlives it: on every close, whether the
// shell ended by itself or not, everything left in its session is killed, and so is whatever left the session
// (setsid, a double fork). Those are found by a mark the shell gets in its environment, which everything it
// starts inherits; while a shell is open this process is a child subreaper, so such processes, once their
// parents are gone, become our children and are reaped here rather than by init.
//
// The child is made with clone(CLONE_VM | CLONE_VFORK), as posix_spawn makes its children, not with fork:
// fork copies the page tables of this whole (large, threaded) program and marks every page copy-on-write,
// so until the child has become the shell, every page any thread writes costs a fault. On a virtual machine
// that made the window's thread spend tens of milliseconds in faults at each launch. The child shares our
// memory only until execve, touches nothing but its own stack and the setup below, and runs with every
// signal blocked and our handlers reset, so no handler of ours can run in it.
#include "pv_shell.h"

#include "pv_process_table.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* shellPath = "/bin/zsh";

// Exit codes of a child that never became the shell.
constexpr int directoryFailedCode = 126;
constexpr int execFailedCode = 127;
// The code of a child that vanished without being reaped by us.
constexpr int unreapableCode = 255;

// Reads the state letter and the session id of one process from /proc/PID/stat; false when the process
// is gone or the line is malformed.
bool readStateAndSession(const char* pidText, char& state, long& session) {
    char path[64];
    if (std::strlen(pidText) > 20) return false;
    std::strcpy(path, "/proc/");
    std::strcat(path, pidText);
    std::strcat(path, "/stat");
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char line[512];
    const ssize_t n = read(fd, line, sizeof line - 1);
    close(fd);
    if (n <= 0) return false;
    line[n] = '\0';
    // The command name sits in parentheses and may itself contain ')'; every later field is numeric.
    const char* end = std::strrchr(line, ')');
    if (end == nullptr || end[1] != ' ' || end[2] == '\0') return false;
    state = end[2];
    // After the state come ppid, pgrp, session.
    const char* p = end + 3;
    for (int field = 0; field < 3; ++field) {
        while (*p == ' ')
            ++p;
        char* next = nullptr;
        errno = 0;
        const long value = std::strtol(p, &next, 10);
        if (next == p || errno != 0) return false;
        if (field == 2) session = value;
        p = next;
    }
    return true;
}

// Kills every live process still in the shell's session. An interactive shell puts each job in its own
// process group, so killing the shell's group alone would leave background jobs running once the shell
// is gone (a shell killed outright never sends its jobs the hang-up it sends on a normal exit). Called
// while the shell is not yet reaped: its pid, and so the session id, cannot be reused meanwhile.
// A job that forks in a loop makes new members while a pass runs: passes go on until one finds none.
constexpr int killPasses = 64;

void killSession(pid_t leader, std::vector<pid_t>& killed) {
    for (int pass = 0; pass < killPasses; ++pass) {
        DIR* proc = opendir("/proc");
        if (proc == nullptr) return;
        bool found = false;
        while (const dirent* entry = readdir(proc)) {
            const char* name = entry->d_name;
            if (name[0] < '1' || name[0] > '9') continue;
            char* end = nullptr;
            const long pid = std::strtol(name, &end, 10);
            if (*end != '\0' || pid == leader) continue;
            char state = 0;
            long session = 0;
            if (!readStateAndSession(name, state, session) || session != leader) continue;
            if (state == 'Z' || state == 'X') continue;
            kill(static_cast<pid_t>(pid), SIGKILL);
            killed.push_back(static_cast<pid_t>(pid));
            found = true;
        }
        closedir(proc);
        if (!found) return;
    }
}

// The environment variable that marks a shell and everything it starts; its value is new for every shell.
constexpr const char* markName = "PULSEVORIX_SHELL_TRIAL=";

// Shells open now; while there are any, this process is a child subreaper. Whether it was one before the
// first is put back after the last.
std::mutex openShellsMutex;
int openShells = 0;
int subreaperBefore = 0;

std::string freshMark() {
    unsigned char bytes[16] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    std::string mark = markName;
    char hex[3];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        mark += hex;
    }
    // Unique within this process even without random bytes.
    static std::atomic<unsigned> counter{0};
    mark += "-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return mark;
}

// What a process's environment says of a shell's mark.
enum class Mark { carried, absent, unread };

// Whether `pid`'s environment (as it was when it started its program) holds `mark` as one entry. A process
// in the middle of starting a program shows no environment at all for a moment, so an empty one is unread.
Mark carriesMark(const char* pidText, const std::string& mark) {
    const std::string path = std::string("/proc/") + pidText + "/environ";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Mark::absent;
    std::string environment;
    char chunk[16384];
    // An environment larger than this is not one the shell gave.
    constexpr std::size_t largest = 4 * 1024 * 1024;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        environment.append(chunk, static_cast<std::size_t>(n));
        if (environment.size() > largest) break;
    }
    close(fd);
    std::size_t at = 0;
    while (at < environment.size()) {
        const std::size_t end = environment.find('\0', at);
        const std::size_t length = (end == std::string::npos ? environment.size() : end) - at;
        if (environment.compare(at, length, mark) == 0) return Mark::carried;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return environment.empty() ? Mark::unread : Mark::absent;
}

// Reads the parent of one process; 0 when it cannot be read.
pid_t parentOf(const char* pidText) {
    const std::string path = std::string("/proc/") + pidText + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char line[512];
    const ssize_t n = read(fd, line, sizeof line - 1);
    close(fd);
    if (n <= 0) return 0;
    line[n] = '\0';
    const char* end = std::strrchr(line, ')');
    if (end == nullptr || end[1] != ' ' || end[2] == '\0') return 0;
    return static_cast<pid_t>(std::strtol(end + 3, nullptr, 10));
}

// Kills every live process that carries the shell's mark, or whose parent was killed here (a child forked
// just before), and reaps those that became our children, with the ones `killed` lists already (the
// session's); a killed process whose parent was killed too comes to us once that parent is gone. A child of
// ours whose environment cannot be read yet is starting a program, perhaps one that left the session: it is
// looked at again. Rounds go on until one finds nothing more to kill, nothing unread and nothing of ours left
// to reap, within a bounded number.
void killMarked(const std::string& mark, std::vector<pid_t> killed) {
    const pid_t self = getpid();
    std::vector<pid_t> everKilled = killed;
    for (int pass = 0; pass < killPasses; ++pass) {
        DIR* proc = opendir("/proc");
        if (proc == nullptr) return;
        bool found = false;
        bool unread = false;
        while (const dirent* entry = readdir(proc)) {
            const char* name = entry->d_name;
            if (name[0] < '1' || name[0] > '9') continue;
            char* end = nullptr;
            const long pid = std::strtol(name, &end, 10);
            if (*end != '\0' || pid == self) continue;
            char state = 0;
            long session = 0;
            if (!readStateAndSession(name, state, session) || state == 'Z' || state == 'X') continue;
            const Mark marked = carriesMark(name, mark);
            if (marked != Mark::carried) {
                const pid_t parent = parentOf(name);
                const bool childOfKilled = std::find(everKilled.begin(), everKilled.end(), parent) != everKilled.end();
                if (!childOfKilled) {
                    if (marked == Mark::unread && parent == self) unread = true;
                    continue;
                }
            }
            kill(static_cast<pid_t>(pid), SIGKILL);
            killed.push_back(static_cast<pid_t>(pid));
            everKilled.push_back(static_cast<pid_t>(pid));
            found = true;
        }
        closedir(proc);
        // Reap what is ours by now; a process whose parent is still another killed one comes to us later.
        std::erase_if(killed, [&](pid_t pid) {
            const std::string text = std::to_string(pid);
            const pid_t parent = parentOf(text.c_str());
            if (parent == 0) return true; // gone, reaped by somebody
            if (parent != self) return false;
            int status = 0;
            return waitpid(pid, &status, 0) == pid || errno == ECHILD;
        });
        if (!found && !unread && killed.empty()) return;
        if (!found) usleep(1000);
    }
}

// What the child needs, worked out before it exists: it may call only async-signal-safe functions.
struct ChildSetup {
    const char* const* argv;
    const char* const* envp;
    const char* directory;
    int terminal; // the pseudo-terminal's slave side
    long tableSize;
    rlim_t inheritedLimit;
    sigset_t parentMask;
};

// The child's own stack: it needs a few hundred bytes for the calls below.
constexpr size_t childStackSize = 64 * 1024;

// Not instrumented for addresses: it runs on a stack the address checker never hears of, which it
// would leave marked when execve ends the function without a return.
__attribute__((no_sanitize("address"))) int runChild(void* context) {
    const ChildSetup& setup = *static_cast<const ChildSetup*>(context);
    // Our handlers stay in this process; in the child (which shares our memory until execve) a signal
    // takes its default action. Ignored signals stay ignored, as across a fork.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0) continue;
        if (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL) continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    // A new session led by the child, with the terminal as its controlling terminal and as 0, 1 and 2.
    if (setsid() < 0 || ioctl(setup.terminal, TIOCSCTTY, 0) != 0) _exit(execFailedCode);
    for (int fd = 0; fd < 3; ++fd)
        if (dup2(setup.terminal, fd) < 0) _exit(execFailedCode);
    // Keep only 0, 1 and 2. close_range does in one call what a loop over a descriptor table of a million
    // entries would take a noticeable while to do; a table of unknown size is closed to its end.
    const unsigned last = setup.tableSize < 0 ? ~0U : static_cast<unsigned>(setup.tableSize - 1);
    if (setup.tableSize < 0 || setup.tableSize > 3) {
        if (close_range(3, last, 0) != 0) {
            for (long fd = 3; fd < setup.tableSize; ++fd)
                close(static_cast<int>(fd));
        }
    }
    // The shell gets the descriptor limit this program started with, not the one sampling raised.
    if (setup.inheritedLimit != RLIM_INFINITY) {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = setup.inheritedLimit;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    sigprocmask(SIG_SETMASK, &setup.parentMask, nullptr);
    if (chdir(setup.directory) != 0) _exit(directoryFailedCode);
    execve(shellPath, const_cast<char* const*>(setup.argv), const_cast<char* const*>(setup.envp));
    _exit(execFailedCode);
}

// Starts the child on `terminal`; its pid, or -1. Returns once the child has become the shell or ended.
pid_t spawnChild(ChildSetup& setup) {
    void* stack = mmap(nullptr, childStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &setup.parentMask);
    // The stack grows down on every architecture this builds for.
    const pid_t pid = clone(runChild, static_cast<char*>(stack) + childStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
    pthread_sigmask(SIG_SETMASK, &setup.parentMask, nullptr);
    munmap(stack, childStackSize);
    return pid;
}

void reap(PVShell* shell) {
    int status = 0;
    while (waitpid(shell->pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

extern "C" PVShell* pv_shell_start(const char* const* argv, const char* const* envp, const char* directory) {
    if (argv == nullptr || envp == nullptr || directory == nullptr) return nullptr;

    auto* shell = static_cast<PVShell*>(std::calloc(1, sizeof(PVShell)));
    if (shell == nullptr) return nullptr;
    shell->masterFD = -1;
    const std::string mark = freshMark();
    shell->mark = strdup(mark.c_str());
    if (shell->mark == nullptr) {
        std::free(shell);
        return nullptr;
    }
    // The caller's environment with the mark added (one the caller gave is replaced).
    std::vector<const char*> environment;
    for (const char* const* entry = envp; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, markName, std::strlen(markName)) != 0) environment.push_back(*entry);
    environment.push_back(shell->mark);
    environment.push_back(nullptr);
    {
        // From before the child exists until the last shell is closed, orphans of what it starts come here.
        std::lock_guard lock(openShellsMutex);
        if (openShells++ == 0) {
            if (prctl(PR_GET_CHILD_SUBREAPER, &subreaperBefore) != 0) subreaperBefore = 0;
            prctl(PR_SET_CHILD_SUBREAPER, 1);
        }
    }

    // Taken before the child exists: it may call only async-signal-safe functions.
    const long tableSize = sysconf(_SC_OPEN_MAX);
    const rlim_t inheritedLimit = pv::native::inheritedDescriptorLimit();

    winsize window{};
    window.ws_row = 24;
    window.ws_col = 100;
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, &window) != 0) {
        pv_shell_close(shell);
        return nullptr;
    }
    // Neither side may leak into a program another thread starts meanwhile; the child's dup2 copies of the
    // slave side are not close-on-exec.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    ChildSetup setup{argv, environment.data(), directory, terminal, tableSize, inheritedLimit, {}};
    const pid_t pid = spawnChild(setup);
    close(terminal);
    if (pid < 0) {
        close(master);
        pv_shell_close(shell);
        return nullptr;
    }
    shell->pid = pid;
    shell->masterFD = master;

    const int fdFlags = fcntl(master, F_GETFD);
    bool ready = fdFlags >= 0 && fcntl(master, F_SETFD, fdFlags | FD_CLOEXEC) == 0;
    if (ready) {
        const int statusFlags = fcntl(master, F_GETFL);
        ready = statusFlags >= 0 && fcntl(master, F_SETFL, statusFlags | O_NONBLOCK) == 0;
    }
    if (!ready) {
        pv_shell_close(shell);
        return nullptr;
    }
    return shell;
}

extern "C" size_t pv_shell_read(PVShell* shell, void* buffer, size_t size) {
    if (shell == nullptr || buffer == nullptr || size == 0) return 0;
    const ssize_t n = read(shell->masterFD, buffer, size);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

extern "C" int32_t pv_shell_status(PVShell* shell, int32_t* code) {
    if (shell == nullptr) {
        if (code != nullptr) *code = 0;
        return 0;
    }
    if (!shell->exited) {
        int status = 0;
        const pid_t result = waitpid(shell->pid, &status, WNOHANG);
        if (result == shell->pid) {
            shell->exited = 1;
            if (WIFSIGNALED(status))
                shell->exitCode = 128 + WTERMSIG(status);
            else
                shell->exitCode = WEXITSTATUS(status);
        } else if (result < 0 && errno == ECHILD) {
            shell->exited = 1;
            shell->exitCode = unreapableCode;
        }
    }
    if (code != nullptr) *code = shell->exitCode;
    return shell->exited;
}

extern "C" void pv_shell_close(PVShell* shell) {
    if (shell == nullptr) return;
    std::vector<pid_t> killed;
    // A pid of 0 or 1 would turn the group kill into a signal to our own group or to every process.
    if (shell->pid > 1) {
        if (!shell->exited) {
            // The child leads the terminal's new session, so its pid is also its process group's id.
            kill(-shell->pid, SIGKILL);
            kill(shell->pid, SIGKILL);
        }
        // A shell that ended by itself leaves its background jobs running. Its session id cannot name another
        // session while any of them is in it: the kernel keeps an id in use as long as a process has it.
        killSession(shell->pid, killed);
        if (!shell->exited) reap(shell);
    }
    if (shell->mark != nullptr) {
        killMarked(shell->mark, std::move(killed));
        std::lock_guard lock(openShellsMutex);
        if (--openShells == 0) prctl(PR_SET_CHILD_SUBREAPER, subreaperBefore);
    }
    if (shell->masterFD >= 0) close(shell->masterFD);
    std::free(shell->mark);
    std::free(shell);
}
