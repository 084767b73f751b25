#include "pv_process_table.hpp"

#include "owned_descriptor.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::native {
namespace {

// Bounds of the texts kept per instance, the same as those of the C process record.
constexpr std::size_t pathCapacity = 4096;
constexpr std::size_t nameCapacity = 256;

constexpr std::size_t statmCapacity = 256;

// Kept descriptors of every table of the program, against one budget.
std::atomic<long> keptInProgram{0};
std::atomic<long> budgetOverride{-1};

std::atomic<unsigned long> inheritedSoftLimit{RLIM_INFINITY};

long defaultBudget() {
    static const long value = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0L;
        if (limit.rlim_cur < limit.rlim_max) {
            inheritedSoftLimit.store(limit.rlim_cur);
            // A hard limit without bound cannot become the soft one; ask for a generous fixed figure then.
            rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t{1} << 20 : limit.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        }
        const long soft = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (rlim_t{1} << 30)
                              ? 1L << 30
                              : static_cast<long>(limit.rlim_cur);
        // The rest of the program (windows, stores, sockets, the shell probe) keeps an eighth, and never
        // less than 1024, so sampling can never starve it of descriptors.
        const long reserve = std::max(1024L, soft / 8);
        return soft > reserve ? soft - reserve : 0L;
    }();
    return value;
}

// "<root>/<pid>/<name>" into `path`; false when it does not fit.
bool pathBelow(const std::string& root, int32_t pid, const char* name, char (&path)[PATH_MAX]) {
    const int n = std::snprintf(path, sizeof path, "%s/%d/%s", root.c_str(), pid, name);
    return n > 0 && static_cast<std::size_t>(n) < sizeof path;
}

// The storage bytes of the process's live threads: the sum of /proc/PID/task/TID/io, which count each
// thread alone. Unlike the process's own io file, that sum holds nothing of the children it reaped. False
// when the threads cannot be listed or none of them can be read.
bool threadsIo(int dirfd, IoFields& out) {
    out = IoFields{};
    const int taskFd = openat(dirfd, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd < 0) return false;
    const OwnedDescriptor task(taskFd);
    bool any = false;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, taskFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (long offset = 0; offset < n;) {
            const auto* record = reinterpret_cast<const DirectoryRecord*>(buffer + offset);
            offset += record->reclen;
            const std::string_view name(record->name);
            int32_t tid = 0;
            if (name.empty() || name[0] == '0' || !parseNumber(name, tid) || tid <= 0) continue;
            char path[32];
            std::snprintf(path, sizeof path, "%d/io", tid);
            char text[ioCapacity];
            const ssize_t length = readFileAt(taskFd, path, text, sizeof text);
            IoFields thread;
            // A thread that ended since the listing simply has nothing left to add.
            if (length <= 0 || static_cast<std::size_t>(length) == sizeof text ||
                !parseIo({text, static_cast<std::size_t>(length)}, thread))
                continue;
            out.readBytes += thread.readBytes;
            out.writeBytes += thread.writeBytes;
            any = true;
        }
    }
    return any;
}

uint64_t grownBy(uint64_t now, uint64_t before) {
    return now > before ? now - before : 0;
}

IoFields grownBy(const IoFields& now, const IoFields& before) {
    IoFields out;
    out.readBytes = grownBy(now.readBytes, before.readBytes);
    out.writeBytes = grownBy(now.writeBytes, before.writeBytes);
    return out;
}

bool anyBytes(const IoFields& io) {
    return io.readBytes != 0 || io.writeBytes != 0;
}

} // namespace

unsigned long inheritedDescriptorLimit() {
    return inheritedSoftLimit.load();
}

struct ProcessTable::Entry {
    int32_t pid = 0;
    uint64_t startTicks = 0;
    uint64_t pass = 0;
    // The kept folder descriptor, -1 when not open; it holds one slot of the budget.
    int dir = -1;
    // The effective user, read when the instance is first seen and again after an exec or when the
    // kernel starts refusing its io counters.
    bool uidKnown = false;
    uint32_t uid = 0;
    // The kernel refused io to this instance while it ran as this user; asked again only after a change.
    bool ioDenied = false;
    uint32_t ioDeniedUid = 0;
    bool ioReadable = false;
    // The parent at the last reading.
    int32_t ppid = 0;
    // Disk bytes. The kernel's figure for the whole process takes in, at the reap, the lifetime bytes of
    // every child it reaped, and a child that lives between two passes (a `dd` in a script, a compiler under
    // make) is never read twice, so only its parent can carry its bytes. The parent's figure therefore grows
    // with its whole figure, less what was already counted as the growth of its children that this table
    // read more than once (see attributeOwnIo): no byte is counted twice and none is lost.
    bool ioSeen = false;
    IoFields wholeIo;       // the process's io file at the last reading
    // The process's processor clock just before that reading, when it could be read. Only a thread of the
    // process moves its io counters, and reaping a child takes the reaper's own time, so while the clock
    // stands still the file would read the same.
    bool ioClockKnown = false;
    uint64_t ioClock = 0;
    // The processor clock read in the pass `clockPass` (0 when it was not read).
    uint64_t clock = 0;
    uint64_t clockPass = 0;
    // The sockets held at the last listing and the clock read before it, when the listing saw everything.
    HeldSockets held;
    bool heldKnown = false;
    uint64_t heldClock = 0;
    uint64_t socketScans = 0;
    IoFields ownIo;         // what this program reports, accumulated
    IoFields firstIo;       // what it reported at the first reading; the growth since is counted as its own
    // Bytes that ended children of this process had counted as theirs, and that its whole figure takes in at
    // their reap: held back from its own growth until that growth has absorbed them.
    IoFields owedIo;
    bool threadsKnown = false;
    IoFields threadsIo;     // the threads' sum at the last reading, when it was read then
    // The working folder and what the process had done when it was read (see workingFolderMayHaveMoved).
    bool cwdRead = false;
    Activity cwdActivity;
    std::string cwd;
    bool textsRead = false;
    std::string shortName; // the kernel's name when the texts were read
    StatFields image;      // the program image marks of the stat read before the texts
    std::string link;      // the exe link as read then, suffix included
    std::string name;
    std::string path;
    std::string cgroup;    // the cgroup file as last read
    uint64_t cgroupPass = 0;  // the pass that last read it
    uint32_t youngPasses = 0; // passes left in which it is read again (see youngInstancePasses)

    // The folder descriptor pins the instance: every file below it is of this instance or of none.
    bool kept() const { return dir >= 0; }
};

// The folder of the instance being read: its kept descriptor, the one opened for this reading, or, for the
// rare read that needs one when neither exists, opened by process id on demand and closed afterwards (the
// final stat read proves the id still named the instance).
class ProcessTable::Folder {
public:
    Folder(const ProcReader& reader, int32_t pid, int fd) : reader_(reader), pid_(pid), fd_(fd) {}
    ~Folder() {
        if (owned_) close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() {
        if (fd_ < 0 && !tried_) {
            tried_ = true;
            fd_ = reader_.openProcess(pid_);
            owned_ = fd_ >= 0;
        }
        return fd_;
    }

private:
    const ProcReader& reader_;
    const int32_t pid_;
    int fd_;
    bool owned_ = false;
    bool tried_ = false;
};

ProcessTable::ProcessTable(Options options) : reader_(&ProcReader::system()), options_(options) {
    realUid_ = getuid();
    ownMountNamespace_ = namespaceOf(AT_FDCWD, (reader_->root() + "/self/ns/mnt").c_str());
    statusBuffer_.resize(statusCapacity);
    defaultBudget();
}

ProcessTable::ProcessTable(std::string procRoot, bool live, Options options)
    : own_(std::make_unique<ProcReader>(std::move(procRoot), live)), reader_(own_.get()), options_(options) {
    realUid_ = getuid();
    ownMountNamespace_ = namespaceOf(AT_FDCWD, (reader_->root() + "/self/ns/mnt").c_str());
    statusBuffer_.resize(statusCapacity);
    if (live) defaultBudget();
}

ProcessTable::~ProcessTable() {
    for (auto& [pid, entry] : entries_)
        release(*entry);
}

long ProcessTable::descriptorBudget() {
    const long forced = budgetOverride.load();
    return forced >= 0 ? forced : defaultBudget();
}

void ProcessTable::setDescriptorBudgetForTesting(long budget) {
    budgetOverride.store(budget < 0 ? -1 : budget);
}

bool ProcessTable::list(std::vector<int32_t>& out) {
    return reader_->listPids(out);
}

std::size_t ProcessTable::keptDescriptors() const {
    std::size_t count = 0;
    for (const auto& [pid, entry] : entries_)
        count += entry->dir >= 0;
    return count;
}

bool ProcessTable::takeSlot() {
    if (keptInProgram.fetch_add(1) + 1 > descriptorBudget()) {
        keptInProgram.fetch_sub(1);
        return false;
    }
    ++kept_;
    return true;
}

void ProcessTable::closeKept(int& fd) {
    if (fd < 0) return;
    close(fd);
    fd = -1;
    keptInProgram.fetch_sub(1);
    --kept_;
}

void ProcessTable::release(Entry& entry) {
    closeKept(entry.dir);
}

// A file of the instance from its start, opened below the folder, read and closed. An open file that has
// been read holds a page of kernel memory until it is closed, so none is kept between passes.
ssize_t ProcessTable::readPart(Folder& folder, const char* name, char* buffer, std::size_t capacity) {
    const int dirfd = folder.fd();
    if (dirfd < 0) return -1;
    return readFileAt(dirfd, name, buffer, capacity);
}

// A process can only change its folder while it runs, and running moves its processor ticks, its page
// faults or its read and write counters, unless it did little more than chdir. The link is read again when
// any of them moved since the last reading of the link, and in any case every few passes, spread over the
// passes by process id so that no pass pays for all of them.
bool ProcessTable::workingFolderMayHaveMoved(const Entry& entry, const Activity& now) const {
    return !entry.cwdRead || !(now == entry.cwdActivity) ||
           (pass_ + static_cast<uint64_t>(entry.pid)) % workingFolderRecheckPasses == 0;
}

void ProcessTable::refreshTexts(int dirfd, Entry& entry, const StatFields& stat) {
    entry.textsRead = true;
    entry.shortName.assign(stat.name);
    entry.image = StatFields{};
    entry.image.codeStart = stat.codeStart;
    entry.image.codeEnd = stat.codeEnd;
    entry.image.stackStart = stat.stackStart;

    char link[pathCapacity];
    std::string_view path = dirfd >= 0 ? readLinkAt(dirfd, "exe", link, sizeof link) : std::string_view();
    entry.link.assign(path);
    // The kernel marks an executable that was replaced or removed on disk with a suffix.
    if (path.ends_with(deletedExecutableSuffix)) path.remove_suffix(deletedExecutableSuffix.size());
    entry.path.assign(path);

    // The kernel's name, or the completed one where the kernel cut it and it fits.
    std::string_view name = stat.name.substr(0, nameCapacity - 1);
    char cmdline[cmdlineCapacity];
    const std::string_view full =
        dirfd >= 0 ? completedName(dirfd, stat.name, path, cmdline, sizeof cmdline) : std::string_view();
    if (!full.empty() && full.size() < nameCapacity) name = full;
    entry.name.assign(name);

    // A desktop moves an application it starts into a unit of its own before or just after the exec.
    readCgroup(dirfd, entry);
}

// The sweep takes the instances of a pass in the order the pass reads them, from where the last pass's sweep
// stopped, a fixed number per pass; a pass that reaches the end of its listing with some left over sends the
// next one back to the lowest ids.
bool ProcessTable::sweeps(const Entry& entry) {
    if (sweepLeft_ == 0 || entry.pid < sweepFrom_) return false;
    --sweepLeft_;
    sweepNext_ = entry.pid + 1;
    return true;
}

void ProcessTable::readCgroup(int dirfd, Entry& entry) {
    entry.cgroupPass = pass_;
    entry.cgroup.clear();
    if (dirfd < 0) return;
    char cgroup[native::cgroupCapacity];
    const ssize_t n = readFileAt(dirfd, "cgroup", cgroup, sizeof cgroup);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof cgroup) entry.cgroup.assign(cgroup, static_cast<std::size_t>(n));
}

// The reading proper, through kept descriptors or through the folder. Everything read by process id
// rather than through a descriptor of the instance is followed by a stat read: when that read still finds
// the instance, every earlier read was of it too, since an id cannot be reused while its process exists.
ProcessTable::Outcome ProcessTable::sample(Entry& entry, Folder& folder, ProcessSample& out, bool afterExec) {
    const bool live = reader_->live();

    // The effective user: on procfs the owner of the process folder is always the effective user id
    // (whatever the process's dumpable state), at the price of one fstat, paid once per program; a crafted
    // tree says it in status.
    uint32_t uid = 0;
    bool statusRead = false;
    StatusFields status;
    bool statusCut = false;
    const auto readStatus = [&]() -> Outcome {
        const ssize_t n = readPart(folder, "status", statusBuffer_.data(),
                                   statusBuffer_.size());
        if (n < 0 && errno == ESRCH) return Outcome::gone;
        if (n <= 0 || !parseStatus({statusBuffer_.data(), static_cast<std::size_t>(n)}, status))
            return Outcome::unreadable;
        statusCut = static_cast<std::size_t>(n) == statusBuffer_.size();
        statusRead = true;
        return Outcome::ok;
    };
    if (live) {
        if (!entry.uidKnown) {
            struct stat owner {};
            const int dirfd = folder.fd();
            if (dirfd < 0 || fstat(dirfd, &owner) != 0) return Outcome::gone;
            entry.uid = owner.st_uid;
            entry.uidKnown = true;
        }
        uid = entry.uid;
    } else {
        if (const Outcome o = readStatus(); o != Outcome::ok) return o;
        uid = status.effectiveUid;
    }

    out = ProcessSample{};
    Activity activity;
    IoFields whole;
    bool ioReread = false; // false: the process has not run since its io file was read, so it would read the same
    uint64_t clock = 0;
    bool clockRead = false;
    if (options_.resourceUsage && !(entry.ioDenied && entry.ioDeniedUid == uid)) {
        // Read by process id: the stat read below proves the id still named this instance.
        clockRead = live && processCpuNanos(entry.pid, clock);
        entry.clock = clock;
        entry.clockPass = clockRead ? pass_ : 0;
        IoFields io;
        bool ioRead = false;
        if (clockRead && entry.ioSeen && entry.ioClockKnown && clock == entry.ioClock) {
            io = entry.wholeIo;
            ioRead = true;
        } else {
            ioReread = true;
            char ioText[ioCapacity];
            const ssize_t n = readPart(folder, "io", ioText, sizeof ioText);
            if (n < 0 && errno == ESRCH) return Outcome::gone;
            if (n < 0 && (errno == EACCES || errno == EPERM)) {
                // Another user's process: the kernel shows its counters only to its owner. Where they were
                // shown before, the process has changed its user since.
                if (entry.ioReadable) entry.uidKnown = false;
                entry.ioDenied = true;
                entry.ioDeniedUid = uid;
                entry.ioReadable = false;
            } else if (n >= 0) {
                entry.ioReadable = true;
            }
            ioRead = n > 0 && static_cast<std::size_t>(n) < sizeof ioText &&
                     parseIo({ioText, static_cast<std::size_t>(n)}, io);
        }
        if (ioRead) {
            activity.ioChars = io.chars;
            activity.ioCalls = io.calls;
            // Footprint and disk counters go together, as one resource-usage reading. The footprint is
            // RssAnon + VmSwap; while the machine holds nothing in swap, VmSwap is 0 for every process and
            // the anonymous memory comes from statm, which costs a fraction of status.
            uint64_t footprint = 0;
            bool haveFootprint = false;
            if (statusRead || !live || swapInUse_) {
                const Outcome o = statusRead ? Outcome::ok : readStatus();
                if (o == Outcome::gone) return o;
                if (o == Outcome::ok && !(statusCut && !status.hasRssAnon)) {
                    haveFootprint = true;
                    footprint = (status.hasRssAnon ? status.rssAnonBytes : 0) +
                                (status.hasVmSwap ? status.vmSwapBytes : 0);
                }
            } else {
                char statmText[statmCapacity];
                const ssize_t m = readPart(folder, "statm", statmText, sizeof statmText);
                if (m < 0 && errno == ESRCH) return Outcome::gone;
                uint64_t pages = 0;
                if (m > 0 && static_cast<std::size_t>(m) < sizeof statmText &&
                    parseStatmAnonymous({statmText, static_cast<std::size_t>(m)}, pages)) {
                    haveFootprint = true;
                    footprint = pages * reader_->pageSize();
                }
            }
            if (haveFootprint) {
                out.hasRusage = true;
                whole = io;
                out.footprintBytes = footprint;
            }
        }
    }

    char statText[statCapacity];
    StatFields stat;
    const auto readStat = [&]() -> Outcome {
        const ssize_t n = readPart(folder, "stat", statText, sizeof statText);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof statText ||
            !parseStat({statText, static_cast<std::size_t>(n)}, stat) || stat.startTicks != entry.startTicks)
            return Outcome::gone;
        if (isGoneState(stat.state)) return Outcome::unreadable;
        return Outcome::ok;
    };
    if (const Outcome o = readStat(); o != Outcome::ok) return o;
    // An exec shows as a new kernel name or a new program image. An exec into a program of the same file
    // name elsewhere (a wrapper or shim that execs the real tool) keeps the name but maps a new image. A
    // crafted tree has no image behind its files, so there the executable link itself is compared.
    bool changed = stat.name != entry.shortName || !stat.sameImage(entry.image);
    if (!changed && !live) {
        char link[pathCapacity];
        changed = readLinkAt(folder.fd(), "exe", link, sizeof link) != entry.link;
    }
    if (changed) {
        // A new program (exec) or a renamed thread: read the texts again, then make sure the instance
        // that gave them is still the one this reading is of.
        refreshTexts(folder.fd(), entry, stat);
        if (live) {
            // The new program may run as another user (a set-user-ID executable); read everything again
            // with that user, once.
            entry.uidKnown = false;
            if (!afterExec) return sample(entry, folder, out, true);
        }
        if (const Outcome o = readStat(); o != Outcome::ok) return o;
    } else if (entry.cgroupPass != pass_ && (entry.youngPasses > 0 || sweeps(entry))) {
        // A desktop may move a process it has just started into the application's unit only after the exec
        // (GNOME asks the user manager for the scope by an asynchronous call), so a young instance's groups
        // are read again for its first few passes. Later moves (the apps a session starts at login, met in
        // the first pass; a shell a terminal moves into a scope of its own) are met by the sweep.
        if (entry.youngPasses > 0) --entry.youngPasses;
        const bool wasOpen = folder.isOpen();
        readCgroup(folder.fd(), entry);
        // Read by process id: only a later stat read proves the id still named this instance.
        if (!wasOpen && folder.isOpen())
            if (const Outcome o = readStat(); o != Outcome::ok) return o;
    }

    if (options_.workingDirectory && uid == realUid_) {
        activity.ticks = stat.utimeTicks + stat.stimeTicks;
        activity.childTicks = stat.childTicks;
        activity.faults = stat.faults;
        if (!live || workingFolderMayHaveMoved(entry, activity)) {
            // The counters above were read before the link, so whatever the process does from here on
            // shows in them at the next reading.
            entry.cwdRead = true;
            entry.cwdActivity = activity;
            char link[pathCapacity];
            char path[PATH_MAX];
            if (folder.isOpen()) {
                // Opened before the stat read that found the instance alive, so it is that instance's.
                entry.cwd.assign(readLinkAt(folder.fd(), "cwd", link, sizeof link));
            } else {
                entry.cwd.clear();
                if (pathBelow(reader_->root(), entry.pid, "cwd", path))
                    entry.cwd.assign(readLinkAt(AT_FDCWD, path, link, sizeof link));
                // Read by process id: only a later stat read proves the id still named this instance.
                if (const Outcome o = readStat(); o != Outcome::ok) return o;
            }
        }
    } else {
        entry.cwdRead = false;
        entry.cwd.clear();
    }

    entry.ppid = stat.ppid;
    if (out.hasRusage) {
        if (const Outcome o = attributeOwnIo(entry, folder, whole, ioReread, readStat); o != Outcome::ok)
            return o;
        out.diskReadBytes = entry.ownIo.readBytes;
        out.diskWrittenBytes = entry.ownIo.writeBytes;
    }
    entry.ioClockKnown = out.hasRusage && clockRead;
    entry.ioClock = clock;

    out.pid = entry.pid;
    out.ppid = stat.ppid;
    out.uid = uid;
    out.startMicros = reader_->startMicros(entry.startTicks);
    out.cpuNanos = ticksToNanos(stat.utimeTicks + stat.stimeTicks, reader_->ticksPerSecond());
    out.residentBytes = stat.rssPages * reader_->pageSize();
    out.hasControllingTerminal = stat.ttyNr != 0 && stat.ttyNr != -1;
    out.isSuspended = isStoppedState(stat.state);
    out.name = entry.name;
    out.path = entry.path;
    out.cwd = entry.cwd;
    out.cgroup = entry.cgroup;
    return Outcome::ok;
}

template <class ReadStat>
ProcessTable::Outcome ProcessTable::attributeOwnIo(Entry& entry, Folder& folder, const IoFields& whole,
                                                   bool reread, const ReadStat& readStat) {
    const auto children = std::equal_range(writers_.begin(), writers_.end(), std::pair{entry.pid, 0},
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
    const IoFields grown = entry.ioSeen ? grownBy(whole, entry.wholeIo) : IoFields{};
    // A reaped child adds its bytes to this figure, so only a growth can hold one. The counted children
    // that have ended since are settled now; one reaped between the io read above and this look is settled
    // here too, and the part of it that this growth cannot absorb waits in owedIo for the next.
    if (anyBytes(grown))
        for (auto it = children.first; it != children.second; ++it)
            if (const auto child = entries_.find(it->second);
                child != entries_.end() && child->second->ppid == entry.pid && instanceEnded(*child->second))
                settle(*child->second);

    // The live threads' own bytes, read while the process has children whose bytes are counted or owes some:
    // only the growth above the threads' own can hold a reaped child's bytes (what it reaped, and what
    // threads that ended had done), so the deduction never takes what the process wrote itself.
    IoFields threads;
    bool threadsRead = false;
    if (!reread && entry.threadsKnown) {
        // Threads that did not run wrote nothing.
        threads = entry.threadsIo;
        threadsRead = true;
    } else if (children.first != children.second || anyBytes(entry.owedIo)) {
        const bool wasOpen = folder.isOpen();
        const int dirfd = folder.fd();
        threadsRead = dirfd >= 0 && threadsIo(dirfd, threads);
        // Listed by process id: only a later stat read proves the id still named this instance.
        if (!wasOpen && dirfd >= 0)
            if (const Outcome o = readStat(); o != Outcome::ok) return o;
    }

    if (!entry.ioSeen) {
        entry.ioSeen = true;
        entry.ownIo = whole;
        entry.firstIo = whole;
    } else {
        // Without the threads' sum of the last reading, the whole figure stands in for it: never below it,
        // so the threads' growth comes out no larger than it was.
        const IoFields& base = entry.threadsKnown ? entry.threadsIo : entry.wholeIo;
        const auto credit = [&](uint64_t grew, uint64_t threadsNow, uint64_t threadsBefore, uint64_t& owed,
                                uint64_t& own) {
            const uint64_t theirs = threadsRead ? std::min(grownBy(threadsNow, threadsBefore), grew) : 0;
            const uint64_t absorbed = std::min(owed, grew - theirs);
            owed -= absorbed;
            own += grew - absorbed;
        };
        credit(grown.readBytes, threads.readBytes, base.readBytes, entry.owedIo.readBytes,
               entry.ownIo.readBytes);
        credit(grown.writeBytes, threads.writeBytes, base.writeBytes, entry.owedIo.writeBytes,
               entry.ownIo.writeBytes);
    }
    entry.threadsKnown = threadsRead;
    if (threadsRead) entry.threadsIo = threads;
    entry.wholeIo = whole;
    return Outcome::ok;
}

// The bytes counted as the instance's own growth, handed to its parent's owed bytes: the instance has ended
// (or is left unread), and its parent's whole figure takes in its lifetime bytes when it is reaped. Once.
void ProcessTable::settle(Entry& child) {
    const IoFields counted = grownBy(child.ownIo, child.firstIo);
    child.firstIo = child.ownIo;
    if (!anyBytes(counted)) return;
    const auto parent = entries_.find(child.ppid);
    if (parent == entries_.end() || parent->second.get() == &child) return;
    parent->second->owedIo.readBytes += counted.readBytes;
    parent->second->owedIo.writeBytes += counted.writeBytes;
}

// Whether the instance has been collected: its folder is gone (a zombie keeps it until its parent collects
// it, and only then does the parent's figure grow) or the id names another process.
bool ProcessTable::instanceEnded(const Entry& entry) const {
    char statText[statCapacity];
    ssize_t n = -1;
    if (entry.dir >= 0) {
        // A kept folder of a collected process finds no files.
        n = readFileAt(entry.dir, "stat", statText, sizeof statText);
    } else {
        const int dirfd = reader_->openProcess(entry.pid);
        if (dirfd < 0) return true;
        n = readFileAt(dirfd, "stat", statText, sizeof statText);
        close(dirfd);
    }
    StatFields stat;
    return n <= 0 || static_cast<std::size_t>(n) == sizeof statText ||
           !parseStat({statText, static_cast<std::size_t>(n)}, stat) || stat.startTicks != entry.startTicks;
}

bool ProcessTable::read(int32_t pid, ProcessSample& out) {
    out = ProcessSample{};
    if (pid <= 0 || !reader_->hasBootTime()) return false;

    auto found = entries_.find(pid);
    if (found != entries_.end() && found->second->kept()) {
        Entry& entry = *found->second;
        Folder folder(*reader_, pid, entry.dir);
        const Outcome outcome = sample(entry, folder, out);
        if (outcome == Outcome::ok) {
            entry.pass = pass_;
            return true;
        }
        if (outcome == Outcome::unreadable) return false;
        // The kept instance has ended; the id may already name a new process.
        settle(entry);
        release(entry);
        entries_.erase(found);
        found = entries_.end();
    }

    const int dirfd = reader_->openProcess(pid);
    if (dirfd < 0) {
        if (found != entries_.end()) {
            settle(*found->second);
            entries_.erase(found);
        }
        return false;
    }
    OwnedDescriptor ownedFolder(dirfd);

    // Who the id names now: the start time tells a new instance from the one remembered. The folder this
    // is read through becomes the instance's kept one when the budget allows.
    char statText[statCapacity];
    const ssize_t n = readFileAt(dirfd, "stat", statText, sizeof statText);
    StatFields stat;
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof statText ||
        !parseStat({statText, static_cast<std::size_t>(n)}, stat) || isGoneState(stat.state)) {
        if (found != entries_.end()) {
            settle(*found->second);
            entries_.erase(found);
        }
        return false;
    }
    if (found == entries_.end() || found->second->startTicks != stat.startTicks) {
        auto fresh = std::make_unique<Entry>();
        fresh->pid = pid;
        fresh->startTicks = stat.startTicks;
        // An instance that appears after the table's first pass started at most a pass ago; one met in the
        // first pass has most likely been running for long, and its groups are settled.
        if (pass_ > 1) fresh->youngPasses = youngInstancePasses;
        if (found == entries_.end()) {
            found = entries_.emplace(pid, std::move(fresh)).first;
        } else {
            settle(*found->second);
            found->second = std::move(fresh);
        }
    }
    Entry& entry = *found->second;
    if (!entry.textsRead || entry.shortName != stat.name || !stat.sameImage(entry.image))
        refreshTexts(dirfd, entry, stat);
    if (reader_->live() && takeSlot()) entry.dir = ownedFolder.release();

    Folder folder(*reader_, pid, dirfd);
    const Outcome outcome = sample(entry, folder, out);
    if (outcome == Outcome::ok) {
        entry.pass = pass_;
        return true;
    }
    settle(entry);
    release(entry); // closes the folder too when it was kept
    entries_.erase(found);
    return false;
}

int32_t ProcessTable::ports(int32_t pid, const SocketTable& sockets, PVPort* out, int32_t capacity,
                            int32_t* incomplete) {
    int32_t ignored = 0;
    if (incomplete == nullptr) incomplete = &ignored;
    const auto found = entries_.find(pid);
    if (found == entries_.end() || found->second->pass != pass_) {
        *incomplete = 1;
        return 0;
    }
    Entry& entry = *found->second;
    if (entry.kept()) {
        // The kept folder is the instance's own: a listing through it is of this instance or fails.
        const bool clockStill = entry.clockPass == pass_ && entry.heldKnown && entry.heldClock == entry.clock;
        const bool recheck = (++entry.socketScans + static_cast<uint64_t>(entry.pid)) % socketRecheckScans == 0;
        if (!clockStill || recheck) {
            entry.held.listAt(entry.dir);
            entry.heldKnown = entry.held.whole() && entry.clockPass == pass_;
            entry.heldClock = entry.clock;
        }
        return entry.held.ports(sockets, out, capacity, incomplete);
    }
    const int32_t written = reader_->ports(pid, sockets, out, capacity, incomplete);

    // The scan went by process id: it is of this instance only when the instance outlived it.
    char statText[statCapacity];
    const int dirfd = reader_->openProcess(pid);
    const ssize_t n = dirfd >= 0 ? readFileAt(dirfd, "stat", statText, sizeof statText) : -1;
    if (dirfd >= 0) close(dirfd);
    StatFields stat;
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof statText ||
        !parseStat({statText, static_cast<std::size_t>(n)}, stat) || stat.startTicks != entry.startTicks) {
        *incomplete = 1;
        return 0;
    }
    return written;
}

bool ProcessTable::commandLine(int32_t pid, std::string& out) {
    out.clear();
    const auto found = entries_.find(pid);
    if (found == entries_.end() || found->second->pass != pass_) return false;
    const Entry& entry = *found->second;
    char text[cmdlineCapacity];
    ssize_t n = -1;
    if (entry.dir >= 0) {
        // The kept folder is the instance's own: nothing read through it can be another process's.
        n = readFileAt(entry.dir, "cmdline", text, sizeof text);
    } else {
        // Read by process id: it is of this instance only when the instance outlived the reading.
        const int dirfd = reader_->openProcess(pid);
        if (dirfd < 0) return false;
        n = readFileAt(dirfd, "cmdline", text, sizeof text);
        char statText[statCapacity];
        const ssize_t s = readFileAt(dirfd, "stat", statText, sizeof statText);
        close(dirfd);
        StatFields stat;
        if (s <= 0 || static_cast<std::size_t>(s) == sizeof statText ||
            !parseStat({statText, static_cast<std::size_t>(s)}, stat) || stat.startTicks != entry.startTicks)
            return false;
    }
    if (n <= 0) return false;
    out.assign(text, static_cast<std::size_t>(n));
    return true;
}

// A Flatpak instance sees a file system of its own, set up in a mount namespace of its own, and Flatpak places
// it in a unit named after it: a process that shows neither cannot have a record at its root, and looking
// for one there costs a path walk through its root link. What cannot be told is looked at.
bool ProcessTable::mayHoldFlatpakRecord(const Entry& entry, int dirfd) const {
    if (entry.cgroup.find("flatpak") != std::string::npos || !ownMountNamespace_.known) return true;
    const SocketTable::Namespace theirs = namespaceOf(dirfd, "ns/mnt");
    return !theirs.known || !(theirs == ownMountNamespace_);
}

bool ProcessTable::flatpakInfo(int32_t pid, std::string& out) {
    out.clear();
    const auto found = entries_.find(pid);
    if (found == entries_.end() || found->second->pass != pass_) return false;
    const Entry& entry = *found->second;
    // The kernel lets only the owner (or a tracer) look through a process's root.
    if (reader_->live() && (!entry.uidKnown || entry.uid != realUid_)) return false;
    if (entry.dir >= 0)
        return mayHoldFlatpakRecord(entry, entry.dir) &&
               readRegularFileAt(entry.dir, flatpakInfoFile, flatpakInfoCapacity, out);
    // Read by process id: it is of this instance only when the instance outlived the reading.
    const int dirfd = reader_->openProcess(pid);
    if (dirfd < 0) return false;
    const OwnedDescriptor folder(dirfd);
    if (!mayHoldFlatpakRecord(entry, dirfd)) return false;
    const bool read = readRegularFileAt(dirfd, flatpakInfoFile, flatpakInfoCapacity, out);
    char statText[statCapacity];
    const ssize_t s = readFileAt(dirfd, "stat", statText, sizeof statText);
    StatFields stat;
    if (!read || s <= 0 || static_cast<std::size_t>(s) == sizeof statText ||
        !parseStat({statText, static_cast<std::size_t>(s)}, stat) || stat.startTicks != entry.startTicks) {
        out.clear();
        return false;
    }
    return true;
}

void ProcessTable::beginPass(bool swapInUse) {
    ++pass_;
    swapInUse_ = swapInUse;
    sweepFrom_ = sweepNext_;
    sweepLeft_ = groupSweepPerPass;
}

void ProcessTable::endPass() {
    if (sweepLeft_ > 0) sweepNext_ = 0;
    writers_.clear();
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = *it->second;
        if (entry.pass == pass_) {
            if (anyBytes(grownBy(entry.ownIo, entry.firstIo))) writers_.emplace_back(entry.ppid, entry.pid);
            ++it;
            continue;
        }
        // Ended (a zombie too: its parent takes in its bytes when it collects it) or not asked for.
        settle(entry);
        release(entry);
        it = entries_.erase(it);
    }
    std::sort(writers_.begin(), writers_.end());
}

} // namespace pv::native
