#include "pv_proc_reader.hpp"

#include "owned_descriptor.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pv::native {
namespace {

// The machine-wide /proc/stat, read once for the boot time.
constexpr std::size_t bootStatCapacity = 65536;

// Calls onLine(key, value) for every "key:value" line; the value has its leading blanks removed.
template <class F> void forEachKeyLine(std::string_view text, F onLine) {
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        value.remove_prefix(first == std::string_view::npos ? value.size() : first);
        onLine(line.substr(0, colon), value);
    }
}

// "1234 kB" -> bytes; false for anything else or an overflow.
bool parseKilobytes(std::string_view value, uint64_t& bytes) {
    std::string_view rest = value;
    const std::string_view number = nextToken(rest);
    const std::string_view unit = nextToken(rest);
    uint64_t kb = 0;
    if (!parseNumber(number, kb) || unit != "kB" || kb > UINT64_MAX / 1024) return false;
    bytes = kb * 1024;
    return true;
}

void copyText(char* destination, std::size_t capacity, std::string_view text) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

int64_t nanosOf(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The boot time as /proc/stat's btime line gives it: that line is the real-time clock less the boot-time
// clock, cut to whole seconds. The same two clocks, read here (without a system call where the kernel
// offers them through the vDSO), give that difference to the nanosecond, bracketed by two readings of the
// real-time clock; only when the bracket straddles a whole second does the caller read /proc/stat, which
// costs the kernel a walk over every processor's and interrupt's counters.
bool bootSecondsFromClocks(uint64_t& bootSeconds) {
    timespec before{}, boot{}, after{};
    if (clock_gettime(CLOCK_REALTIME, &before) != 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0 ||
        clock_gettime(CLOCK_REALTIME, &after) != 0)
        return false;
    const int64_t low = nanosOf(before) - nanosOf(boot), high = nanosOf(after) - nanosOf(boot);
    if (low <= 0 || low / 1000000000 != high / 1000000000) return false;
    bootSeconds = static_cast<uint64_t>(low / 1000000000);
    return true;
}

} // namespace

std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view readLinkAt(int dirfd, const char* name, char* buffer, std::size_t capacity) {
    const ssize_t n = readlinkat(dirfd, name, buffer, capacity);
    if (n <= 0 || static_cast<std::size_t>(n) >= capacity) {
        buffer[0] = '\0';
        return {};
    }
    buffer[n] = '\0';
    return {buffer, static_cast<std::size_t>(n)};
}

std::string_view completedName(int dirfd, std::string_view shortName, std::string_view executable,
                               char* cmdline, std::size_t cmdlineSize) {
    if (shortName.size() != kernelNameLimit) return {};
    const std::string_view exeName = lastComponent(executable);
    if (exeName.size() > shortName.size() && exeName.starts_with(shortName)) return exeName;
    if (cmdline == nullptr) return {};
    const ssize_t c = readFileAt(dirfd, "cmdline", cmdline, cmdlineSize);
    if (c <= 0) return {};
    const std::string_view args(cmdline, static_cast<std::size_t>(c));
    const std::string_view argv0 = lastComponent(args.substr(0, args.find('\0')));
    if (argv0.size() > shortName.size() && argv0.starts_with(shortName)) return argv0;
    return {};
}

// The clock id encodes the process id as glibc's clock_getcpuclockid does (~pid << 3 | CPUCLOCK_SCHED),
// without its extra validation call. /proc/PID/schedstat would be cheaper to find but counts only the main
// thread.
bool processCpuNanos(int32_t pid, uint64_t& nanos) {
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(pid) << 3) | 2u);
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0 || ts.tv_sec < 0) return false;
    nanos = static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
    return true;
}

std::string_view nextToken(std::string_view& rest) {
    // Plain loops: the search functions of string_view look each character up in the set with a call of
    // its own, which made this most of the cost of reading a process's stat line.
    std::size_t start = 0;
    while (start < rest.size() && rest[start] == ' ') ++start;
    if (start == rest.size()) {
        rest = {};
        return {};
    }
    std::size_t end = start;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\n') ++end;
    const std::string_view token = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return token;
}

bool isProtectedExecutable(std::string_view path) {
    for (const auto prefix : protectedExecutablePrefixes)
        if (path.starts_with(prefix)) return true;
    return false;
}

bool parseStat(std::string_view text, StatFields& out) {
    out = StatFields{};
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    out.name = text.substr(open + 1, close - open - 1);

    std::string_view rest = text.substr(close + 1);
    const std::string_view state = nextToken(rest);
    if (state.size() != 1) return false;
    out.state = state[0];

    // Fields 4 to 24 of the line (1-based): ppid pgrp session tty_nr tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice num_threads itrealvalue starttime vsize rss.
    std::string_view fields[21];
    for (auto& field : fields) {
        field = nextToken(rest);
        if (field.empty()) return false;
    }
    int64_t rss = 0;
    if (!parseNumber(fields[0], out.ppid) || !parseNumber(fields[3], out.ttyNr) ||
        !parseNumber(fields[10], out.utimeTicks) || !parseNumber(fields[11], out.stimeTicks) ||
        !parseNumber(fields[18], out.startTicks) || !parseNumber(fields[20], rss))
        return false;
    out.rssPages = rss > 0 ? static_cast<uint64_t>(rss) : 0;
    // Only ever compared with an earlier reading: a field that does not parse counts as 0.
    for (const std::size_t i : {6, 7, 8, 9}) {
        uint64_t faults = 0;
        if (parseNumber(fields[i], faults)) out.faults += faults;
    }
    for (const std::size_t i : {12, 13}) {
        int64_t ticks = 0;
        if (parseNumber(fields[i], ticks) && ticks > 0) out.childTicks += static_cast<uint64_t>(ticks);
    }
    // Fields 25 to 28: rsslim startcode endcode startstack; optional, and only their values matter.
    std::string_view image[4];
    for (auto& field : image)
        field = nextToken(rest);
    if (!parseNumber(image[1], out.codeStart) || !parseNumber(image[2], out.codeEnd) ||
        !parseNumber(image[3], out.stackStart))
        out.codeStart = out.codeEnd = out.stackStart = 0;
    return true;
}

bool parseStatus(std::string_view text, StatusFields& out) {
    out = StatusFields{};
    forEachKeyLine(text, [&](std::string_view key, std::string_view value) {
        if (key == "Uid") {
            std::string_view rest = value;
            // Tab separated: real, effective, saved, filesystem.
            std::string_view ids[2];
            for (auto& id : ids) {
                const auto start = rest.find_first_not_of(" \t");
                if (start == std::string_view::npos) return;
                rest.remove_prefix(start);
                const auto end = rest.find_first_of(" \t");
                id = rest.substr(0, end);
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
            }
            out.hasUid = parseNumber(ids[0], out.realUid) && parseNumber(ids[1], out.effectiveUid);
        } else if (key == "RssAnon") {
            out.hasRssAnon = parseKilobytes(value, out.rssAnonBytes);
        } else if (key == "VmSwap") {
            out.hasVmSwap = parseKilobytes(value, out.vmSwapBytes);
        }
    });
    return out.hasUid;
}

bool parseIo(std::string_view text, IoFields& out) {
    out = IoFields{};
    bool read = false, written = false;
    forEachKeyLine(text, [&](std::string_view key, std::string_view value) {
        uint64_t count = 0;
        if (key == "read_bytes")
            read = parseNumber(value, out.readBytes);
        else if (key == "write_bytes")
            written = parseNumber(value, out.writeBytes);
        else if ((key == "rchar" || key == "wchar") && parseNumber(value, count))
            out.chars += count;
        else if ((key == "syscr" || key == "syscw") && parseNumber(value, count))
            out.calls += count;
    });
    return read && written;
}

bool parseStatmResident(std::string_view text, uint64_t& residentPages) {
    std::string_view rest = text;
    uint64_t size = 0;
    return parseNumber(nextToken(rest), size) && parseNumber(nextToken(rest), residentPages);
}

bool parseStatmAnonymous(std::string_view text, uint64_t& anonymousPages) {
    std::string_view rest = text;
    uint64_t size = 0, resident = 0, shared = 0;
    if (!parseNumber(nextToken(rest), size) || !parseNumber(nextToken(rest), resident) ||
        !parseNumber(nextToken(rest), shared))
        return false;
    if (shared > resident) return false;
    anonymousPages = resident - shared;
    return true;
}

bool parseBootTime(std::string_view text, uint64_t& bootSeconds) {
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.starts_with("btime ")) continue;
        line.remove_prefix(6);
        return parseNumber(line, bootSeconds) && bootSeconds > 0;
    }
    return false;
}

uint64_t startMicrosFromTicks(uint64_t bootSeconds, uint64_t startTicks, uint64_t ticksPerSecond) {
    if (ticksPerSecond == 0) ticksPerSecond = 100;
    // Ticks below 2^44 keep the product in range for any real uptime; split the rest to stay exact.
    const uint64_t whole = startTicks / ticksPerSecond;
    const uint64_t part = startTicks % ticksPerSecond;
    return bootSeconds * 1000000ULL + whole * 1000000ULL + part * 1000000ULL / ticksPerSecond;
}

int openBelow(int dirfd, const char* name) {
    int fd;
    do {
        fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t readFileAt(int dirfd, const char* name, char* buffer, std::size_t capacity) {
    const int fd = openBelow(dirfd, name);
    if (fd < 0) return -1;
    std::size_t total = 0;
    while (total < capacity) {
        const std::size_t wanted = capacity - total;
        const ssize_t n = read(fd, buffer + total, wanted);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        total += static_cast<std::size_t>(n);
        // A short read is the end for procfs files and regular files alike; stop without asking again.
        if (n == 0 || static_cast<std::size_t>(n) < wanted) break;
    }
    close(fd);
    return static_cast<ssize_t>(total);
}

bool readRegularFileAt(int dirfd, const char* name, std::size_t capacity, std::string& out) {
    out.clear();
    int fd;
    do {
        fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const OwnedDescriptor file(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<uint64_t>(status.st_size) > capacity)
        return false;
    out.resize(static_cast<std::size_t>(status.st_size));
    std::size_t total = 0;
    while (total < out.size()) {
        const ssize_t n = ::read(fd, out.data() + total, out.size() - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    out.resize(total);
    return total > 0;
}

// Reads and parses a process's stat through its folder descriptor; false when it cannot be read whole or the
// process has exited. `stat.name` views into `text`, which must outlive it.
bool readAliveStat(int dirfd, char (&text)[statCapacity], StatFields& stat) {
    const ssize_t n = readFileAt(dirfd, "stat", text, sizeof text);
    return n > 0 && static_cast<std::size_t>(n) < sizeof text &&
           parseStat({text, static_cast<std::size_t>(n)}, stat) && !isGoneState(stat.state);
}

ssize_t preadAll(int fd, char* buffer, std::size_t capacity) {
    std::size_t total = 0;
    while (total < capacity) {
        const std::size_t wanted = capacity - total;
        const ssize_t n = pread(fd, buffer + total, wanted, static_cast<off_t>(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        total += static_cast<std::size_t>(n);
        if (n == 0 || static_cast<std::size_t>(n) < wanted) break;
    }
    return static_cast<ssize_t>(total);
}

ProcReader::ProcReader(std::string root, bool live) : root_(std::move(root)), live_(live) {
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks > 0) ticksPerSecond_ = static_cast<uint64_t>(ticks);
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) pageSize_ = static_cast<uint64_t>(page);

    if (live_ && bootSecondsFromClocks(bootSeconds_)) {
        bootKnown_ = true;
        return;
    }
    const int rootFd = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return;
    // Once, here: the boot time that every start time is counted from. /proc/stat is large on machines with
    // many processors, but btime sits after the per-processor lines, well inside this bound.
    // Left uninitialised: only the pages the kernel writes are touched (the agent hook reads this at start).
    const std::unique_ptr<char[]> buffer(new char[bootStatCapacity]);
    const ssize_t n = readFileAt(rootFd, "stat", buffer.get(), bootStatCapacity);
    close(rootFd);
    if (n > 0) bootKnown_ = parseBootTime({buffer.get(), static_cast<std::size_t>(n)}, bootSeconds_);
}

const ProcReader& ProcReader::system() {
    static const ProcReader reader("/proc", true);
    return reader;
}

uint64_t ProcReader::startMicros(uint64_t startTicks) const {
    return startMicrosFromTicks(bootSeconds_, startTicks, ticksPerSecond_);
}

bool ProcReader::listPids(std::vector<int32_t>& out) const {
    out.clear();
    const int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char buffer[16384];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        if (n == 0) break;
        for (long offset = 0; offset < n;) {
            const auto* entry = reinterpret_cast<const DirectoryRecord*>(buffer + offset);
            offset += entry->reclen;
            int32_t pid = 0;
            const std::string_view name(entry->name);
            if (name.empty() || name[0] == '0' || !parseNumber(name, pid) || pid <= 0) continue;
            out.push_back(pid);
        }
    }
    close(fd);
    std::sort(out.begin(), out.end());
    return true;
}

int ProcReader::openProcess(int32_t pid) const {
    if (pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    char path[PATH_MAX];
    const int n = std::snprintf(path, sizeof path, "%s/%d", root_.c_str(), pid);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int32_t ProcReader::readProcess(int32_t pid, PVProcessInfo& info) const {
    std::memset(&info, 0, sizeof info);
    if (pid <= 0 || !bootKnown_) return 0;
    const OwnedDescriptor folder(openProcess(pid));
    const int dirfd = folder.get();
    if (dirfd < 0) return 0;

    char statText[statCapacity];
    StatFields stat;
    if (!readAliveStat(dirfd, statText, stat)) return 0;
    const uint64_t firstStart = stat.startTicks;

    info.pid = pid;
    info.ppid = stat.ppid;
    info.hasControllingTerminal = stat.ttyNr != 0 && stat.ttyNr != -1 ? 1 : 0;
    info.startMicros = startMicros(stat.startTicks);
    info.residentBytes = stat.rssPages * pageSize_;

    char statusText[statusCapacity];
    ssize_t n = readFileAt(dirfd, "status", statusText, sizeof statusText);
    StatusFields status;
    if (n <= 0 || !parseStatus({statusText, static_cast<std::size_t>(n)}, status)) return 0;
    const bool statusCut = static_cast<std::size_t>(n) == sizeof statusText;
    info.uid = status.effectiveUid;

    readProgram(dirfd, stat.name, info.path, sizeof info.path, info.name, sizeof info.name);

    uint64_t cpu = 0;
    if (live_ && processCpuNanos(pid, cpu))
        info.cpuNanos = cpu;
    else
        info.cpuNanos = ticksToNanos(stat.utimeTicks + stat.stimeTicks, ticksPerSecond_);

    // Footprint and disk counters go together, as one resource-usage reading: valid only when the
    // input/output counters are readable (the kernel allows that for one's own processes).
    char ioText[ioCapacity];
    n = readFileAt(dirfd, "io", ioText, sizeof ioText);
    IoFields io;
    if (n > 0 && static_cast<std::size_t>(n) < sizeof ioText &&
        parseIo({ioText, static_cast<std::size_t>(n)}, io) && !(statusCut && !status.hasRssAnon)) {
        info.hasRusage = 1;
        info.diskReadBytes = io.readBytes;
        info.diskWrittenBytes = io.writeBytes;
        info.footprintBytes =
            (status.hasRssAnon ? status.rssAnonBytes : 0) + (status.hasVmSwap ? status.vmSwapBytes : 0);
    }

    if (info.uid == getuid()) readLinkAt(dirfd, "cwd", info.cwd, sizeof info.cwd);

    if (hook_ != nullptr) hook_(hookContext_, pid);

    // Second reading: the folder descriptor already pins the instance, and the start time must not have
    // moved.
    if (!readAliveStat(dirfd, statText, stat) || stat.startTicks != firstStart) return 0;
    info.isSuspended = isStoppedState(stat.state) ? 1 : 0;
    return 1;
}

void ProcReader::readProgram(int dirfd, std::string_view shortName, char* path, std::size_t pathSize, char* name,
                             std::size_t nameSize) {
    // The executable; the kernel marks one that was replaced or removed on disk with a suffix.
    std::string_view executable = readLinkAt(dirfd, "exe", path, pathSize);
    if (executable.ends_with(deletedExecutableSuffix)) {
        executable.remove_suffix(deletedExecutableSuffix.size());
        path[executable.size()] = '\0';
    }

    // The kernel's name, or the completed one where the kernel cut it and it fits.
    copyText(name, nameSize, shortName);
    char cmdline[cmdlineCapacity]; // outlives `full`, which may point into it
    const std::string_view full = completedName(dirfd, shortName, executable, cmdline, sizeof cmdline);
    if (!full.empty() && full.size() < nameSize) copyText(name, nameSize, full);
}

int32_t ProcReader::readIdentity(int32_t pid, ProcessIdentity& out) const {
    out = ProcessIdentity{};
    if (pid <= 0 || !bootKnown_) return 0;
    const OwnedDescriptor folder(openProcess(pid));
    const int dirfd = folder.get();
    if (dirfd < 0) return 0;

    // Everything below is read through the folder descriptor, which belongs to the instance this stat
    // read finds alive: a process that ends meanwhile leaves the later reads empty, never another's.
    char statText[statCapacity];
    StatFields stat;
    if (!readAliveStat(dirfd, statText, stat)) return 0;
    out.pid = pid;
    out.ppid = stat.ppid;
    out.startMicros = startMicros(stat.startTicks);

    // The effective user: on procfs the owner of the process folder; a crafted tree says it in status.
    uint32_t uid = 0;
    if (live_) {
        struct stat owner {};
        if (fstat(dirfd, &owner) != 0) return 0;
        uid = owner.st_uid;
    } else {
        char statusText[statusCapacity];
        const ssize_t n = readFileAt(dirfd, "status", statusText, sizeof statusText);
        StatusFields status;
        if (n <= 0 || !parseStatus({statusText, static_cast<std::size_t>(n)}, status)) return 0;
        uid = status.effectiveUid;
    }

    readProgram(dirfd, stat.name, out.path, sizeof out.path, out.name, sizeof out.name);
    if (uid == getuid()) readLinkAt(dirfd, "cwd", out.cwd, sizeof out.cwd);
    return 1;
}

int32_t ProcReader::readProgramFile(int32_t pid, ProgramFile& out) const {
    out = ProgramFile{};
    const OwnedDescriptor folder(openProcess(pid));
    const int dirfd = folder.get();
    if (dirfd < 0) return 0;
    char statText[statCapacity];
    StatFields stat;
    if (!readAliveStat(dirfd, statText, stat)) return 0;
    std::string_view executable = readLinkAt(dirfd, "exe", out.path, sizeof out.path);
    if (executable.empty()) return 0;
    if (executable.ends_with(deletedExecutableSuffix)) {
        executable.remove_suffix(deletedExecutableSuffix.size());
        out.path[executable.size()] = '\0';
    }
    struct statx file {};
    if (statx(dirfd, "exe", AT_STATX_DONT_SYNC, STATX_INO, &file) != 0 || !(file.stx_mask & STATX_INO)) return 0;
    out.device = makedev(file.stx_dev_major, file.stx_dev_minor);
    out.inode = file.stx_ino;
    const std::string_view full = completedName(dirfd, stat.name, executable, nullptr, 0);
    copyText(out.name, sizeof out.name, !full.empty() && full.size() < sizeof out.name ? full : stat.name);
    out.stopped = isStoppedState(stat.state);
    return 1;
}

int32_t ProcReader::presence(int32_t pid, uint64_t startMicrosValue) const {
    if (pid <= 0 || startMicrosValue == 0) return -1;
    const int dirfd = openProcess(pid);
    const int openError = dirfd < 0 ? errno : 0;
    if (dirfd >= 0) {
        char statText[statCapacity];
        const ssize_t n = readFileAt(dirfd, "stat", statText, sizeof statText);
        close(dirfd);
        StatFields stat;
        if (n > 0 && static_cast<std::size_t>(n) < sizeof statText &&
            parseStat({statText, static_cast<std::size_t>(n)}, stat) && bootKnown_) {
            if (isGoneState(stat.state)) return 0; // exited, only not yet collected by its parent
            return startMicros(stat.startTicks) == startMicrosValue ? 1 : 0;
        }
    }
    if (live_) {
        if (kill(pid, 0) != 0 && errno == ESRCH) return 0;
        return -1;
    }
    // A crafted tree has no kernel behind it: a missing folder is the only sign of a process that is gone.
    return openError == ENOENT ? 0 : -1;
}

int32_t ProcReader::signalRefusal(int32_t pid, uint64_t startMicrosValue, uint32_t uid,
                                  PVProcessInfo& scratch) const {
    if (readProcess(pid, scratch) == 0) return 3;
    if (scratch.startMicros != startMicrosValue || scratch.uid != uid) return 70;
    const std::string_view path(scratch.path);
    if (path.empty() || isProtectedExecutable(path)) return 1;
    return 0;
}

bool ProcReader::readApplicationGroups(int32_t pid, uint64_t startMicrosValue, std::string& cgroup,
                                       std::string& flatpakRecord) const {
    cgroup.clear();
    flatpakRecord.clear();
    if (pid <= 0 || !bootKnown_) return false;
    const OwnedDescriptor folder(openProcess(pid));
    const int dirfd = folder.get();
    if (dirfd < 0) return false;
    char text[cgroupCapacity];
    const ssize_t n = readFileAt(dirfd, "cgroup", text, sizeof text);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof text) return false;
    cgroup.assign(text, static_cast<std::size_t>(n));
    if (!readRegularFileAt(dirfd, flatpakInfoFile, flatpakInfoCapacity, flatpakRecord)) flatpakRecord.clear();
    // Read through the folder of the instance this stat read still finds: an instance that ended before it
    // would have left the reads above empty, and one that ends after it had given them.
    char statText[statCapacity];
    StatFields stat;
    if (!readAliveStat(dirfd, statText, stat) || startMicros(stat.startTicks) != startMicrosValue) {
        cgroup.clear();
        flatpakRecord.clear();
        return false;
    }
    return true;
}

} // namespace pv::native
